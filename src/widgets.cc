// SPDX-License-Identifier: GPL-2.0-or-later
#include "widgets.h"

#include <glib.h>

#include "resources.h"

namespace {
// Width of the four status panels; the last one takes what is left.
const int kPanelWidths[TStatusPanels::kPanels] = {120, 120, 120, 100};

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}
}  // namespace

Glib::RefPtr<Gdk::Pixbuf> ResourcePicture(const char* name) {
  ResourcePixels picture;
  if (!FindResource(name, &picture)) return {};
  // The pixels stay where the program holds them: nothing is decoded or copied.
  return Gdk::Pixbuf::create_from_data(picture.pixels, Gdk::COLORSPACE_RGB, true, 8, picture.width, picture.height,
                                       picture.width * 4);
}

void OpenInBrowser(const std::string& address) {
  // gtk_show_uri asks GIO for the handler of the address's scheme; with no browser
  // installed it fails, and a click on the credits does nothing.
  GError* error = nullptr;
  if (!gtk_show_uri(nullptr, address.c_str(), GDK_CURRENT_TIME, &error)) g_clear_error(&error);
}

// ---- TGlyphButton ----

TGlyphButton::TGlyphButton(const Glib::ustring& caption, const char* picture, bool bold)
    : bold_(bold), box_(false, 4) {
  // Pictures of our own: the theme's stock icons would load the whole icon theme at
  // start-up.
  if (auto pixbuf = ResourcePicture(picture)) image_.set(pixbuf);
  image_.set_size_request(22, 22);
  box_.pack_start(image_, Gtk::PACK_SHRINK);
  if (!caption.empty()) box_.pack_start(label_, Gtk::PACK_SHRINK);
  // Centred like a plain button's caption.
  auto* align = Gtk::manage(new Gtk::Alignment(0.5, 0.5, 0, 0));
  align->add(box_);
  add(*align);
  SetCaption(caption);
}

void TGlyphButton::SetCaption(const Glib::ustring& caption) {
  caption_ = caption;
  if (bold_)
    label_.set_markup("<b>" + Glib::Markup::escape_text(caption) + "</b>");
  else
    label_.set_text(caption);
}

// ---- TStatusPanels ----

TStatusPanels::TStatusPanels() : Gtk::HBox(false, 2) {
  for (int i = 0; i < kPanels; ++i) {
    frames_[i].set_shadow_type(Gtk::SHADOW_IN);
    labels_[i].set_alignment(0.0, 0.5);
    labels_[i].set_padding(3, 0);
    labels_[i].set_ellipsize(Pango::ELLIPSIZE_END);
    frames_[i].add(labels_[i]);
    const bool last = i == kPanels - 1;
    frames_[i].set_size_request(kPanelWidths[i], -1);
    pack_start(frames_[i], last ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
  }
}

void TStatusPanels::SetText(int panel, const Glib::ustring& text) {
  labels_[panel].set_text(text);
  labels_[panel].set_tooltip_text(text);
}

// ---- TCharsetCombo ----

TCharsetCombo::TCharsetCombo() {
  changed_ = signal_changed().connect([this] { user_changed_.emit(); });
}

void TCharsetCombo::SetItems(const char* const* items, int count) {
  Gtk::TreeModelColumnRecord record;
  Gtk::TreeModelColumn<Glib::ustring> text;
  record.add(text);
  auto store = Gtk::ListStore::create(record);
  for (int i = 0; i < count; ++i) (*store->append())[text] = items[i];
  changed_.block();
  set_model(store);
  changed_.unblock();
}

void TCharsetCombo::SetItemIndex(int index) {
  if (index < -1 || index >= static_cast<int>(get_model()->children().size())) return;
  changed_.block();
  set_active(index);
  changed_.unblock();
}

std::string TCharsetCombo::Text() const { return ItemIndex() < 0 ? std::string() : std::string(get_active_text()); }

void TCharsetCombo::SetText(const std::string& text) {
  int found = -1, i = 0;
  for (const auto& row : get_model()->children()) {
    Glib::ustring item;
    row.get_value(0, item);
    if (EqualIgnoringAsciiCase(item, text)) {
      found = i;
      break;
    }
    ++i;
  }
  SetItemIndex(found);
}

// ---- TLink ----

TLink::TLink(Gtk::Widget& content, const std::string& address, const Glib::ustring& hint)
    : address_(address) {
  add(content);
  set_tooltip_text(hint);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
}

void TLink::on_realize() {
  Gtk::EventBox::on_realize();
  get_window()->set_cursor(Gdk::Cursor(Gdk::HAND2));
}

bool TLink::on_button_release_event(GdkEventButton* event) {
  if (event->button == 1) clicked_.emit();
  return true;
}
