// SPDX-License-Identifier: GPL-2.0-or-later
#include "widgets.h"

#include <gdk/gdkkeysyms.h>
#include <glib.h>

#include "charsets.h"
#include "discfit.h"
#include "displaytext.h"
#include "resources.h"
#include "screenscale.h"
#include "sizeformat.h"

#include <glibmm/i18n.h>

namespace {
// Width of the four status panels; the last one takes what is left.
const int kPanelWidths[TStatusPanels::kPanels] = {120, 120, 120, 100};
const int kGlyphSize = 22;

// "_Generate ISO" reads "Generate ISO"; a doubled underscore is a plain one.
Glib::ustring WithoutMnemonic(const Glib::ustring& caption) {
  Glib::ustring plain;
  for (auto it = caption.begin(); it != caption.end(); ++it) {
    if (*it == '_') {
      auto next = it;
      if (++next == caption.end()) break;
      if (*next != '_') continue;
      it = next;
    }
    plain += *it;
  }
  return plain;
}

}  // namespace

Glib::RefPtr<Gdk::Pixbuf> ResourcePicture(const char* name) {
  ResourcePixels picture;
  if (!FindResource(name, &picture)) return {};
  // The pixels stay where the program holds them: nothing is decoded or copied.
  return Gdk::Pixbuf::create_from_data(picture.pixels, Gdk::COLORSPACE_RGB, true, 8, picture.width, picture.height,
                                       picture.width * 4);
}

Glib::RefPtr<Gdk::Pixbuf> ScaledResourcePicture(const char* name) {
  const std::string file(name);
  const auto dot = file.rfind('.');
  const std::string stem = file.substr(0, dot), extension = dot == std::string::npos ? "" : file.substr(dot);
  const double scale = ScreenScale();
  for (const auto& [factor, suffix] : {std::pair<double, const char*>{2.0, "@2x"}, {1.5, "@1.5x"}}) {
    if (scale < factor) continue;
    if (auto picture = ResourcePicture((stem + suffix + extension).c_str())) return picture;
  }
  return ResourcePicture(name);
}

void SetAccessibleName(Gtk::Widget& widget, const Glib::ustring& name) {
  atk_object_set_name(gtk_widget_get_accessible(widget.gobj()), name.c_str());
}

void SetAccessibleDescription(Gtk::Widget& widget, const Glib::ustring& description) {
  atk_object_set_description(gtk_widget_get_accessible(widget.gobj()), description.c_str());
}

void OpenInBrowser(const std::string& address) {
  // gtk_show_uri asks GIO for the handler of the address's scheme; with no browser
  // installed it fails, and a click on the credits does nothing.
  GError* error = nullptr;
  if (!gtk_show_uri(nullptr, address.c_str(), GDK_CURRENT_TIME, &error)) g_clear_error(&error);
}

// ---- TGlyphButton ----

TGlyphButton::TGlyphButton(const Glib::ustring& caption, const char* picture, bool bold)
    : bold_(bold), box_(false, Scaled(4)) {
  // Pictures of our own: the theme's stock icons would load the whole icon theme at
  // start-up.
  if (auto pixbuf = ScaledResourcePicture(picture)) image_.set(pixbuf);
  image_.set_size_request(Scaled(kGlyphSize), Scaled(kGlyphSize));
  box_.pack_start(image_, Gtk::PACK_SHRINK);
  if (!caption.empty()) box_.pack_start(label_, Gtk::PACK_SHRINK);
  // Centred like a plain button's caption.
  auto* align = Gtk::manage(new Gtk::Alignment(0.5, 0.5, 0, 0));
  align->add(box_);
  add(*align);
  SetCaption(caption);
}

bool TGlyphButton::Shows(const Glib::ustring& caption) const { return caption_ == WithoutMnemonic(caption); }

void TGlyphButton::SetCaption(const Glib::ustring& caption) {
  caption_ = WithoutMnemonic(caption);
  if (bold_)
    label_.set_markup_with_mnemonic("<b>" + Glib::Markup::escape_text(caption) + "</b>");
  else
    label_.set_text_with_mnemonic(caption);
  label_.set_mnemonic_widget(*this);
}

// ---- TStatusPanels ----

TStatusPanels::TStatusPanels() : Gtk::HBox(false, Scaled(2)) {
  for (int i = 0; i < kPanels; ++i) {
    frames_[i].set_shadow_type(Gtk::SHADOW_IN);
    labels_[i].set_alignment(0.0, 0.5);
    labels_[i].set_padding(Scaled(3), 0);
    labels_[i].set_ellipsize(Pango::ELLIPSIZE_END);
    // Its tooltip repeats the text: a screen reader reads the text once.
    SetAccessibleDescription(labels_[i], "");
    frames_[i].add(labels_[i]);
    const bool last = i == kPanels - 1;
    frames_[i].set_size_request(Scaled(kPanelWidths[i]), -1);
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

TCharsetCombo::~TCharsetCombo() {
  on_screen_.disconnect();
  when_idle_.disconnect();
}

void TCharsetCombo::SetItems(const char* const* items, int count) {
  items_.assign(items, items + count);
  whole_ = false;
  selected_ = -1;
  on_screen_.disconnect();
  when_idle_.disconnect();
  if (get_mapped()) {
    ShowWholeList();
    return;
  }
  ShowList({}, -1);
  // After the window's own drawing and events: a pick needs the box on the screen.
  on_screen_ = signal_map().connect([this] {
    on_screen_.disconnect();
    when_idle_ = Glib::signal_idle().connect(
        [this] {
          ShowWholeList();
          return false;
        },
        Glib::PRIORITY_LOW);
  });
}

void TCharsetCombo::ShowList(const std::vector<const char*>& items, int selected) {
  Gtk::TreeModelColumnRecord record;
  Gtk::TreeModelColumn<Glib::ustring> text;
  record.add(text);
  auto store = Gtk::ListStore::create(record);
  for (const char* item : items) (*store->append())[text] = item;
  changed_.block();
  set_model(store);
  set_active(selected);
  changed_.unblock();
}

void TCharsetCombo::ShowWholeList() {
  if (whole_) return;
  whole_ = true;
  ShowList(items_, selected_);
}

int TCharsetCombo::ItemIndex() const { return whole_ ? get_active_row_number() : selected_; }

void TCharsetCombo::SetItemIndex(int index) {
  const int count = whole_ ? static_cast<int>(get_model()->children().size()) : static_cast<int>(items_.size());
  if (index < -1 || index >= count) return;
  if (!whole_) {
    selected_ = index;
    if (index < 0)
      ShowList({}, -1);
    else
      ShowList({items_[static_cast<size_t>(index)]}, 0);
    return;
  }
  changed_.block();
  set_active(index);
  changed_.unblock();
}

std::string TCharsetCombo::Text() const {
  if (!whole_) return selected_ < 0 ? std::string() : std::string(items_[static_cast<size_t>(selected_)]);
  return ItemIndex() < 0 ? std::string() : std::string(get_active_text());
}

void TCharsetCombo::SetText(const std::string& text) { SetItemIndex(charsets::IndexOfItem(text)); }

// ---- TLink ----

TLink::TLink(Gtk::Widget& content, const std::string& address, const Glib::ustring& hint)
    : address_(address) {
  add(content);
  set_tooltip_text(hint);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
  set_can_focus(true);
  // Room for the focus mark around the content.
  set_border_width(1);
  atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(gobj())), ATK_ROLE_LINK);
}

void TLink::on_realize() {
  Gtk::EventBox::on_realize();
  get_window()->set_cursor(Gdk::Cursor(Gdk::HAND2));
}

bool TLink::on_button_release_event(GdkEventButton* event) {
  if (event->button == 1) clicked_.emit();
  return true;
}

bool TLink::on_key_press_event(GdkEventKey* event) {
  switch (event->keyval) {
    case GDK_Return:
    case GDK_KP_Enter:
    case GDK_ISO_Enter:
    case GDK_space:
    case GDK_KP_Space:
      clicked_.emit();
      return true;
    default:
      return Gtk::EventBox::on_key_press_event(event);
  }
}

bool TLink::on_expose_event(GdkEventExpose* event) {
  Gtk::EventBox::on_expose_event(event);
  if (has_focus()) {
    const Gtk::Allocation size = get_allocation();
    get_style()->paint_focus(get_window(), get_state(), Gdk::Rectangle(&event->area), *this, "button", 0, 0,
                             size.get_width(), size.get_height());
  }
  return false;
}

TDiscMeter::TDiscMeter() {
  // The line is cut rather than the window widened: the tooltip and the description
  // hold it whole.
  set_ellipsize(Pango::ELLIPSIZE_END);
  set_fraction(0.0);  // makes the value a screen reader reads (see the main window's bar)
  AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(gobj()));
  atk_object_set_role(accessible, ATK_ROLE_LEVEL_BAR);
  SetAccessibleName(*this, _("Image size"));
}

void TDiscMeter::ShowEstimate(int64_t bytes) {
  // TRANSLATORS: %1 is a size such as "4.2 GiB".
  Show(bytes, _("Estimated image size"), Composed(_("about %1"), BinarySize(bytes)));
}

void TDiscMeter::ShowImage(int64_t bytes) { Show(bytes, _("Image size"), ByteCount(bytes)); }

void TDiscMeter::Show(int64_t bytes, const std::string& what, const std::string& size) {
  const DiscFit fit = FitOnMedia(bytes);
  set_fraction(fit.fraction);
  set_text(fit.line);
  // TRANSLATORS: %1 says what the size is ("Image size"), %2 the size, %3 on which discs
  // the image fits.
  const std::string told = Composed(_("%1: %2, %3"), what, size, fit.fits);
  set_tooltip_text(told + "\n" + fit.tooltip);
  SetAccessibleDescription(*this, told);
  show();
}
