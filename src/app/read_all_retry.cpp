#include "app/read_all.h"

// The read-all on a bad line: a stage that fails is tried again, a lost
// connection is waited for, and the retries are counted for the summary.

namespace readall {

bool stageRetriable(TSTAGE_REQ stage) {
  switch (stage) {
    case ST_PARAM_TX:
    case ST_PARAM_RX:
    case ST_PARAM_LN:
    case ST_PARAM_TCP:
    case ST_EV:
    case ST_EV7_0:
    case ST_EV7_1:
    case ST_EV7_2:
    case ST_PIX: return true;
    default: return false;
  }
}

QString retryText(TSTAGE_REQ stage, int n, const QString& reason) {
  return QStringLiteral("Повтор этапа \"") + stageName(stage) + QStringLiteral("\" (%1 из %2): ").arg(n).arg(
             ReadAllController::kStageRetries) + reason;
}

QString retriesLine(int retries) { return QStringLiteral("Повторов чтения: %1").arg(retries); }

}  // namespace readall

void ReadAllController::linkLost(const QString& reason) {
  if (!running() || awaitingSession_) return;
  const TSTAGE_REQ at = STAGE_REQ;
  if (!readall::stageRetriable(at) || stageRetries_ >= kStageRetries) {
    stageFailed(ST_NONE, withRetries(reason));
    return;
  }
  ++stageRetries_;
  ++retries_;
  awaitingSession_ = true;
  lostReason_ = reason;
  // Nothing asked before the loss may be taken for the stage's answer.
  call(steps.holdReads);
  status(1, readall::retryText(at, stageRetries_, reason + QStringLiteral("; ожидается тот же аппарат")));
  resumeTimer_.start();
}

void ReadAllController::sessionResumed() {
  if (!awaitingSession_) return;
  awaitingSession_ = false;
  resumeTimer_.stop();
  if (!running()) return;
  rerunStage(STAGE_REQ);
}

void ReadAllController::readFailed(TSTAGE_REQ stage, const QString& reason) {
  if (!running() || awaitingSession_) return;
  const TSTAGE_REQ at = stage == ST_NONE ? STAGE_REQ : stage;
  if (at == STAGE_REQ && retryStage(at, reason)) return;
  stageFailed(at, withRetries(reason));
}

bool ReadAllController::retryStage(TSTAGE_REQ at, const QString& reason) {
  // The old journal's pages are asked again up to five times each already:
  // a page that fails all of them means a unit that has stopped answering.
  if (at == ST_EV || !readall::stageRetriable(at) || stageRetries_ >= kStageRetries) return false;
  ++stageRetries_;
  ++retries_;
  rerunStage(at);
  // Told after the stage's own text, which its new start shows.
  if (running()) status(1, readall::retryText(at, stageRetries_, reason));
  return true;
}

// The stage's reading once more: a parameter block as a whole, a journal
// from its beginning, the measurements from the page that failed.
void ReadAllController::rerunStage(TSTAGE_REQ at) {
  switch (at) {
    case ST_EV7_0:
    case ST_EV7_1:
    case ST_EV7_2:
      if (!steps.restartJournalV7 || !steps.restartJournalV7()) {
        stageFailed(at, withRetries(QStringLiteral("журнал не читается заново")));
      }
      return;
    case ST_EV:
      if (!call(steps.readOldJournal)) oldJournalRead();
      return;
    case ST_PIX:
      if (steps.resumePix && steps.resumePix()) return;
      REQ_RD_ALL();
      return;
    default:
      REQ_RD_ALL();
      return;
  }
}

QString ReadAllController::withRetries(const QString& reason) const {
  if (stageRetries_ == 0) return reason;
  return reason + QStringLiteral(" (повторов: %1)").arg(stageRetries_);
}
