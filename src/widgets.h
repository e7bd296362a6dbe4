// SPDX-License-Identifier: GPL-2.0-or-later
// Small widgets the main window is made of, each with the behaviour the window relies on.
#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <string>
#include <vector>

// A button with a 22 x 22 picture left of its caption (larger on a finer screen).
class TGlyphButton : public Gtk::Button {
 public:
  // picture: a file of the resources folder. An empty caption gives a picture-only button.
  // An underscore in a caption marks its mnemonic: "_Add" answers Alt+A.
  TGlyphButton(const Glib::ustring& caption, const char* picture, bool bold = false);
  // The caption as it reads, without the mnemonic mark.
  Glib::ustring Caption() const { return caption_; }
  // Whether the button shows this caption, given with or without its mnemonic mark:
  // handlers compare with the translated caption they set.
  bool Shows(const Glib::ustring& caption) const;
  void SetCaption(const Glib::ustring& caption);

 private:
  Glib::ustring caption_;
  bool bold_;
  Gtk::HBox box_;
  Gtk::Image image_;
  Gtk::Label label_;
};

// A status bar of four panels side by side, each with a text of its own.
class TStatusPanels : public Gtk::HBox {
 public:
  static constexpr int kPanels = 4;
  TStatusPanels();
  void SetText(int panel, const Glib::ustring& text);
  Glib::ustring Text(int panel) const { return labels_[panel].get_text(); }

 private:
  Gtk::Frame frames_[kPanels];
  Gtk::Label labels_[kPanels];
};

// The pick-only charset list. Selecting from code never runs the user's change
// handler; only a pick by the user does.
class TCharsetCombo : public Gtk::ComboBoxText {
 public:
  TCharsetCombo();
  ~TCharsetCombo() override;
  // Fills the list at once: appending item by item remeasures every item each time.
  // The list's popup makes and measures a menu item for every item, a hundred
  // charsets here: until the box is on the screen and the window has nothing else to
  // do, it holds only the selected item, so that the window does not wait for them.
  void SetItems(const char* const* items, int count);
  // -1 when no item is selected.
  int ItemIndex() const;
  // Selects an item from code (-1: none); other values are ignored.
  void SetItemIndex(int index);
  // The text shown: the selected item, trailing blank included, or "" with none.
  std::string Text() const;
  // Selects the item equal to text without regard to ASCII letter case, or none.
  void SetText(const std::string& text);
  // Emitted when the user picks an item.
  sigc::signal<void>& signal_user_changed() { return user_changed_; }

 private:
  // Puts in a list of the given items, the one at selected selected, without telling
  // the user's change handler.
  void ShowList(const std::vector<const char*>& items, int selected);
  void ShowWholeList();

  sigc::signal<void> user_changed_;
  sigc::connection changed_;
  std::vector<const char*> items_;
  bool whole_ = true;    // the box holds every item
  int selected_ = -1;    // while it does not: the selected item's index
  sigc::connection on_screen_, when_idle_;
};

// How much of a disc an image takes: a bar filled to its share of the smallest medium
// it fits, with its size and that medium on it, every medium in its tooltip, and the
// same words for a screen reader, which meets it as a level bar.
class TDiscMeter : public Gtk::ProgressBar {
 public:
  TDiscMeter();
  // An image of bytes: as the count estimates it, or as the build made it.
  void ShowEstimate(int64_t bytes);
  void ShowImage(int64_t bytes);

 private:
  void Show(int64_t bytes, const std::string& what, const std::string& size);
};

// A picture or a label that opens a web address when clicked, with a hand cursor.
// It takes the keyboard focus too, shows it, and opens with Enter or Space; a screen
// reader meets it as a link.
class TLink : public Gtk::EventBox {
 public:
  TLink(Gtk::Widget& content, const std::string& address, const Glib::ustring& hint);
  const std::string& address() const { return address_; }
  sigc::signal<void>& signal_clicked() { return clicked_; }

 private:
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_expose_event(GdkEventExpose* event) override;
  void on_realize() override;
  std::string address_;
  sigc::signal<void> clicked_;
};

// Opens address in the default web browser; does nothing when there is none.
void OpenInBrowser(const std::string& address);

// A picture of the resources folder (empty when there is none of that name).
Glib::RefPtr<Gdk::Pixbuf> ResourcePicture(const char* name);
// The picture drawn for this screen's scale: "glyph-add@2x.png" or "glyph-add@1.5x.png"
// where the screen is that much finer and the larger drawing exists, else name itself.
Glib::RefPtr<Gdk::Pixbuf> ScaledResourcePicture(const char* name);

// The name and description a screen reader gives widget.
void SetAccessibleName(Gtk::Widget& widget, const Glib::ustring& name);
void SetAccessibleDescription(Gtk::Widget& widget, const Glib::ustring& description);
