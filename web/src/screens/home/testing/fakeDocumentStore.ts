// An in-memory document store answering the document routes the home page calls, in the shape
// of `local_api` / `cloud_api` answers, for the home page's tests. Rows are kept newest first.
import type { ApiResponse } from "../../../bridge/types";
import type { DocumentSummary } from "../homeModel";

export interface FakeStore {
  docs: DocumentSummary[];
  /** Answers one command call's arguments ({method, path, body}). */
  handle(args: Record<string, unknown>): ApiResponse;
}

const notFound = (): ApiResponse => ({
  status: 404,
  data: { error: { code: "NOT_FOUND", message: "Document not found" } },
});

export function fakeDocument(id: string, fields: Partial<DocumentSummary> = {}): DocumentSummary {
  return {
    id,
    title: `Document ${id}`,
    excerpt: "",
    starred: false,
    role: "owner",
    linkAccess: "restricted",
    isPublished: false,
    owner: { id: "local", name: null, profileImage: null },
    lastEditedAt: "2024-05-01T10:00:00Z",
    lastOpenedAt: null,
    trashedAt: null,
    local: { cloudId: null, cloudAccount: null },
    ...fields,
  };
}

function inView(doc: DocumentSummary, view: string): boolean {
  if (view === "trash") return doc.trashedAt !== null;
  if (view === "shared") return doc.trashedAt === null && doc.role !== "owner";
  if (view === "starred") return doc.trashedAt === null && Boolean(doc.starred);
  return doc.trashedAt === null;
}

export function fakeDocumentStore(docs: DocumentSummary[] = []): FakeStore {
  let made = 0;
  const store: FakeStore = {
    docs: [...docs],
    handle(args) {
      const method = String(args.method);
      const [path = "", query = ""] = String(args.path)
        .replace(/^\/api\/docs-hub\//, "")
        .split("?");
      const body = (args.body ?? {}) as { title?: string; starred?: boolean };
      const parts = path.split("/").map(decodeURIComponent);
      if (parts[0] !== "documents") return notFound();
      if (parts.length === 1 && method === "GET") {
        const params = new URLSearchParams(query);
        const q = (params.get("q") ?? "").toLowerCase();
        const limit = Number(params.get("limit") ?? 30);
        const cursor = Number(params.get("cursor") ?? 0);
        const rows = store.docs.filter(
          (doc) =>
            inView(doc, params.get("view") ?? "recent") &&
            `${doc.title}\n${doc.excerpt}`.toLowerCase().includes(q),
        );
        const page = rows.slice(cursor, cursor + limit);
        const more = rows.length > cursor + limit;
        return {
          status: 200,
          data: { documents: page, nextCursor: more ? `${cursor + limit}` : null },
        };
      }
      if (parts.length === 1 && method === "POST") {
        const doc = fakeDocument(`loc_new${++made}`, { title: body.title ?? "Untitled document" });
        store.docs.unshift(doc);
        return { status: 201, data: doc };
      }
      const doc = store.docs.find((row) => row.id === parts[1]);
      if (!doc) return notFound();
      const action = parts[2];
      if (action === undefined && method === "PATCH") {
        doc.title = body.title ?? doc.title;
        return { status: 200, data: doc };
      }
      if (action === undefined && method === "DELETE") {
        if (doc.trashedAt === null)
          return { status: 409, data: { error: { code: "NOT_IN_TRASH" } } };
        store.docs = store.docs.filter((row) => row !== doc);
        return { status: 204, data: null };
      }
      if (action === "star") {
        doc.starred = Boolean(body.starred);
        return { status: 200, data: { starred: doc.starred } };
      }
      if (action === "trash" || action === "restore") {
        doc.trashedAt = action === "trash" ? "2024-05-02T10:00:00Z" : null;
        return { status: 200, data: doc };
      }
      if (action === "copy") {
        const copy = fakeDocument(`loc_copy${++made}`, { title: body.title, excerpt: doc.excerpt });
        store.docs.unshift(copy);
        return { status: 201, data: copy };
      }
      return notFound();
    },
  };
  return store;
}
