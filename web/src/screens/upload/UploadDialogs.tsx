// The upload flow's dialogs, above whatever screen is shown: the check of the plan, the offer, the
// plan's limit, the progress and the outcome. The flow's state lives in UploadProvider.
import { LoaderCircle } from "lucide-react";
import { PlanLimitDialog } from "../../components/upload/PlanLimitDialog";
import { UploadOfferDialog } from "../../components/upload/UploadOfferDialog";
import { UploadProgressDialog } from "../../components/upload/UploadProgressDialog";
import { documentRoute } from "../../lib/api/documentPaths";
import { openExternal } from "../../lib/navigation/openExternal";
import { mainSiteUrl } from "../../lib/sites";
import { useNavigator } from "../../providers/HashLocationProvider";
import { useI18n } from "../../providers/LocaleProvider";
import { useUploadFlow } from "../../providers/UploadProvider";
import { showAccountDocuments } from "../home/homeStorage";

export function UploadDialogs() {
  const { flow, dispatch, recheck, close } = useUploadFlow();
  const { t } = useI18n();
  const navigator = useNavigator();
  return (
    <>
      {flow.kind === "loading" ? (
        <div
          role="status"
          className="no-print fixed right-5 bottom-5 z-50 flex items-center gap-2.5 rounded-xl bg-surface px-4 py-3 text-[13px] text-mid shadow-lg ring-1 ring-line"
        >
          <LoaderCircle size={16} aria-hidden="true" className="animate-spin text-brand-fg" />
          {t("desktop.sync.checking")}
        </div>
      ) : null}
      {flow.kind === "offer" ? (
        <UploadOfferDialog
          offer={flow}
          onToggle={(id) => dispatch({ type: "toggle", id })}
          onSelectAll={() => dispatch({ type: "selectAll" })}
          onSelectNone={() => dispatch({ type: "selectNone" })}
          onConfirm={() => dispatch({ type: "confirm" })}
          onClose={close}
        />
      ) : null}
      {flow.kind === "limit" ? (
        <PlanLimitDialog
          limit={flow}
          onChangePlan={() => {
            void openExternal(`${mainSiteUrl}/plan`);
            dispatch({ type: "openedPlan" });
          }}
          onRecheck={recheck}
          onUploadNewest={() => dispatch({ type: "uploadNewest" })}
          onBack={() => dispatch({ type: "back" })}
          onClose={close}
        />
      ) : null}
      {flow.kind === "uploading" || flow.kind === "done" ? (
        <UploadProgressDialog
          // A new dialog once finished, so that its first control takes the focus.
          key={flow.kind}
          run={flow}
          onOpenCopy={(cloudId) => {
            close();
            navigator.push(documentRoute(cloudId));
          }}
          onShowAccount={() => {
            close();
            showAccountDocuments();
            navigator.push("/");
          }}
          onClose={close}
        />
      ) : null}
    </>
  );
}
