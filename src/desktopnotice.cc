// SPDX-License-Identifier: GPL-2.0-or-later
#include "desktopnotice.h"

#include <libnotify/notify.h>

#include "buildchecks.h"
#include "displaytext.h"
#include "paths.h"
#include "sizeformat.h"
#include "usage.h"

EndOfBuildSignals SignalsForEndOfBuild(bool command_line_job, bool window_active, bool window_closes) {
  EndOfBuildSignals signals;
  if (command_line_job) return signals;
  if (window_closes) {
    signals.notify = true;
  } else if (!window_active) {
    signals.notify = true;
    signals.urgency_hint = true;
  }
  return signals;
}

std::string NoticeSummary(BuildOutcome outcome) {
  switch (outcome) {
    case BuildOutcome::Generated:
      return "Image built";
    case BuildOutcome::GeneratedWithWarnings:
      return "Image built with entries left out";
    case BuildOutcome::Failed:
      return "Image not built: mkisofs failed";
    case BuildOutcome::Aborted:
      return "Image build aborted";
  }
  return std::string();
}

std::string NoticeBody(const std::string& image_path, int64_t image_size) {
  std::string body = DisplayText(BaseName(image_path));
  if (image_size >= 0) body += " (" + ReadableSize(image_size) + ")";
  return body;
}

bool NotifyBuildEnd(BuildOutcome outcome, const std::string& image_path, int64_t image_size) {
  if (!notify_is_initted() && !notify_init(kProgramTitle)) return false;
  NotifyNotification* notice =
      notify_notification_new(NoticeSummary(outcome).c_str(), NoticeBody(image_path, image_size).c_str(), "pellion");
  notify_notification_set_urgency(notice, outcome == BuildOutcome::Generated ? NOTIFY_URGENCY_NORMAL
                                                                          : NOTIFY_URGENCY_CRITICAL);
  // A desktop without a notification service is no error of the build.
  GError* error = nullptr;
  const bool shown = notify_notification_show(notice, &error);
  g_clear_error(&error);
  g_object_unref(notice);
  return shown;
}
