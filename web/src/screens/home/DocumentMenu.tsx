// The "⋮" menu of one document: restore or delete forever in the trash, else rename, star, copy,
// upload to the account (for this computer's documents) and (for its owner) move to trash.
import {
  CloudUpload,
  Copy,
  EllipsisVertical,
  Pencil,
  RotateCcw,
  Star,
  Trash2,
  X,
} from "lucide-react";
import { MenuItem, MenuSeparator } from "../../components/menu/MenuItem";
import { PopupMenu } from "../../components/menu/PopupMenu";
import { useAuth } from "../../providers/AuthProvider";
import { useI18n } from "../../providers/LocaleProvider";
import { canEdit, offersUpload, type DocumentSummary } from "./homeModel";

export interface DocumentMenuHandlers {
  onRename(doc: DocumentSummary): void;
  onToggleStar(doc: DocumentSummary): void;
  onCopy(doc: DocumentSummary): void;
  onUpload(doc: DocumentSummary): void;
  onTrash(doc: DocumentSummary): void;
  onRestore(doc: DocumentSummary): void;
  onDeleteForever(doc: DocumentSummary): void;
}

export function DocumentMenu({
  doc,
  inTrash,
  handlers,
}: {
  doc: DocumentSummary;
  inTrash: boolean;
  handlers: DocumentMenuHandlers;
}) {
  const { t } = useI18n();
  const { status, me } = useAuth();
  return (
    <PopupMenu
      align="right"
      width={210}
      label={t("a11y.documentMenuFor", { title: doc.title })}
      title={t("home.documentMenu")}
      triggerClassName="relative inline-flex h-8 w-8 items-center justify-center rounded-full text-mid hover:bg-warm"
      trigger={() => <EllipsisVertical size={16} aria-hidden="true" />}
    >
      {(close) => {
        const pick = (action: (doc: DocumentSummary) => void) => () => {
          close();
          action(doc);
        };
        if (inTrash) {
          return (
            <>
              <MenuItem icon={<RotateCcw size={15} />} onSelect={pick(handlers.onRestore)}>
                {t("home.restore")}
              </MenuItem>
              <MenuItem icon={<X size={15} />} danger onSelect={pick(handlers.onDeleteForever)}>
                {t("home.deleteForever")}
              </MenuItem>
            </>
          );
        }
        return (
          <>
            <MenuItem
              icon={<Pencil size={15} />}
              disabled={!canEdit(doc)}
              onSelect={pick(handlers.onRename)}
            >
              {t("home.rename")}
            </MenuItem>
            <MenuItem icon={<Star size={15} />} onSelect={pick(handlers.onToggleStar)}>
              {doc.starred ? t("home.unstar") : t("home.star")}
            </MenuItem>
            <MenuItem icon={<Copy size={15} />} onSelect={pick(handlers.onCopy)}>
              {t("home.makeCopy")}
            </MenuItem>
            {offersUpload(doc, status, me?.id) ? (
              <MenuItem icon={<CloudUpload size={15} />} onSelect={pick(handlers.onUpload)}>
                {t("desktop.home.uploadOne")}
              </MenuItem>
            ) : null}
            {doc.role === "owner" ? (
              <>
                <MenuSeparator />
                <MenuItem icon={<Trash2 size={15} />} danger onSelect={pick(handlers.onTrash)}>
                  {t("home.moveToTrash")}
                </MenuItem>
              </>
            ) : null}
          </>
        );
      }}
    </PopupMenu>
  );
}
