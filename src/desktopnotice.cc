// SPDX-License-Identifier: GPL-2.0-or-later
#include "desktopnotice.h"

#include <gio/gio.h>

#include <chrono>
#include <cstring>

#include "displaytext.h"
#include "paths.h"
#include "usage.h"

#include <glibmm/i18n.h>

namespace {

const char* const kService = "org.freedesktop.Notifications";
const char* const kObject = "/org/freedesktop/Notifications";
// A service that never answers costs the window nothing (all calls are asynchronous)
// and a job that ends this much at most.
constexpr int kCallTimeoutMs = 3000;

// Notifications not yet answered or given up; touched only by the thread that runs
// the default main context.
int g_on_their_way = 0;

// One notification's state, handed as user data through each asynchronous step and deleted by
// Finish at whichever step the exchange ends; from OnBus on it holds the reference to the session
// bus connection.
struct Notice {
  std::string summary;
  std::string body;
  bool critical = false;
  std::function<void(bool)> shown;
  GDBusConnection* bus = nullptr;

  // Drops the reference that g_bus_get_finish handed over; bus stays null when no connection was
  // made.
  ~Notice() {
    if (bus) g_object_unref(bus);
  }
};

// Every path of the exchange ends here: shown learns the outcome before the notice is freed, and
// the count drops last, so shown still finds this notice among those on their way.
void Finish(Notice* notice, bool shown) {
  if (notice->shown) notice->shown(shown);
  delete notice;
  --g_on_their_way;
}

// Every failure of the exchange means the same to the user: no notification.
GVariant* Reply(GObject* bus, GAsyncResult* result) {
  GError* error = nullptr;
  // A call that ran past kCallTimeoutMs also comes back here, as a null reply.
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  g_clear_error(&error);
  return reply;
}

void OnNotified(GObject* bus, GAsyncResult* result, gpointer data) {
  GVariant* reply = Reply(bus, result);
  if (reply) g_variant_unref(reply);
  Finish(static_cast<Notice*>(data), reply != nullptr);
}

void OnCapabilities(GObject* bus, GAsyncResult* result, gpointer data) {
  auto* notice = static_cast<Notice*>(data);
  GVariant* reply = Reply(bus, result);
  // With no answer to GetCapabilities, Notify is never sent.
  if (!reply) return Finish(notice, false);
  // A service that reads markup in the body would take "Tom & <b>Jerry.iso" for markup.
  bool markup = false;
  GVariantIter* capabilities = nullptr;
  // The reply's one array of strings comes out as an iterator of its own, freed below once the
  // loop has read it.
  g_variant_get(reply, "(as)", &capabilities);
  const gchar* capability = nullptr;
  while (g_variant_iter_loop(capabilities, "&s", &capability))
    if (std::strcmp(capability, "body-markup") == 0) markup = true;
  g_variant_iter_free(capabilities);
  g_variant_unref(reply);

  // Example: "Tom & <b>Jerry.iso" goes to a markup service as "Tom &amp; &lt;b&gt;Jerry.iso" and
  // to any other unchanged; g_variant_new copies the text, so body can be freed as soon as the
  // call is queued.
  gchar* body = markup ? g_markup_escape_text(notice->body.c_str(), -1) : g_strdup(notice->body.c_str());
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // The byte follows the notification spec's urgency levels, 1 normal and 2 critical;
  // NotifyBuildEnd marks every outcome but Generated critical.
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(notice->critical ? 2 : 1));
  const gchar* const no_actions[] = {nullptr};
  // Notify's arguments in order: the program title as the application, 0 so that no earlier
  // notification is replaced, the icon name, summary, body, no actions, the hints, and -1 so that
  // the service chooses how long it stays.
  g_dbus_connection_call(notice->bus, kService, kObject, kService, "Notify",
                         g_variant_new("(susss^asa{sv}i)", kProgramTitle, 0u, "pellion", notice->summary.c_str(),
                                       body, no_actions, &hints, -1),
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, OnNotified, notice);
  g_free(body);
}

void OnBus(GObject*, GAsyncResult* result, gpointer data) {
  auto* notice = static_cast<Notice*>(data);
  GError* error = nullptr;
  notice->bus = g_bus_get_finish(result, &error);
  g_clear_error(&error);
  if (!notice->bus) return Finish(notice, false);
  g_dbus_connection_call(notice->bus, kService, kObject, kService, "GetCapabilities", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, OnCapabilities,
                         notice);
}

}  // namespace

// Example: a command-line job notifies only for Failed or GeneratedWithWarnings, never with the
// hint; a window that closes always notifies; an inactive window notifies and asks for attention;
// an active window that stays gets neither.
EndOfBuildSignals SignalsForEndOfBuild(bool command_line_job, BuildOutcome outcome, bool window_active,
                                       bool window_closes) {
  EndOfBuildSignals signals;
  if (command_line_job) {
    signals.notify = outcome == BuildOutcome::Failed || outcome == BuildOutcome::GeneratedWithWarnings;
    return signals;
  }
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
      return _("Image built");
    case BuildOutcome::GeneratedWithWarnings:
      return _("Image built with entries left out");
    case BuildOutcome::Failed:
      return _("Image not built");
    case BuildOutcome::Aborted:
      return _("Image build aborted");
  }
  // Reached only for a value outside the enumeration's four.
  return std::string();
}

// Only the image's file name is shown, not its folder; empty facts or reason add no line.
std::string NoticeBody(const std::string& image_path, const std::string& facts, const std::string& reason) {
  std::string body = DisplayText(BaseName(image_path));
  if (!facts.empty()) body += "\n" + std::string(DisplayText(facts));
  if (!reason.empty()) body += "\n" + std::string(DisplayText(reason));
  return body;
}

void NotifyBuildEnd(BuildOutcome outcome, const std::string& image_path, const std::string& facts,
                    const std::string& reason, std::function<void(bool shown)> shown) {
  // Freed only by Finish; the count rises before the first asynchronous call, so FinishNotices
  // waits for this notice from the start.
  auto* notice = new Notice;
  notice->summary = NoticeSummary(outcome);
  notice->body = NoticeBody(image_path, facts, reason);
  notice->critical = outcome != BuildOutcome::Generated;
  notice->shown = std::move(shown);
  ++g_on_their_way;
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, OnBus, notice);
}

int NoticesOnTheirWay() { return g_on_their_way; }

void FinishNotices() {
  // Each call has its time-out; this bounds the whole, the bus connection included.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * kCallTimeoutMs);
  // A timer that does nothing wakes the blocking iteration every 50 ms, so the deadline of 9000 ms
  // is checked even when no event comes.
  const guint tick = g_timeout_add(50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (g_on_their_way > 0 && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
}
