// SPDX-License-Identifier: GPL-2.0-or-later
// The job list of the main window.
#pragma once

#include <gtkmm.h>

#include "jobrecord.h"

// The job list: a report view of seven columns, whole-row selection, rows in the
// order they were added. Each row keeps the exact bytes of its job beside the texts
// it shows. OnInsert runs after a row has joined the list; OnDeletion runs while the
// row being deleted is still counted.
class TJobList : public Gtk::ScrolledWindow {
 public:
  TJobList();
  int Count() const;
  int SelectedIndex() const;  // -1 with no selection
  void Select(int index);
  void ClearSelection();
  void Append(const JobRecord& job);
  void Delete(int index);
  JobRecord Row(int index) const;
  // The text a user sees in a cell (column 0 to 6); its tooltip shows it whole.
  Glib::ustring CellText(int index, int column) const;
  Gtk::TreeView& view() { return view_; }

  sigc::signal<void>& signal_insert() { return insert_; }
  sigc::signal<void>& signal_deletion() { return deletion_; }

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::ustring> shown[7];
    Gtk::TreeModelColumn<std::string> input, output, label, charset;
    Columns();
  };
  Gtk::TreeModel::Row RowAt(int index) const;
  void OnInputEdited(const Glib::ustring& path, const Glib::ustring& text);
  bool OnKeyPress(GdkEventKey* event);
  bool OnQueryTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip);

  Columns columns_;
  Glib::RefPtr<Gtk::ListStore> store_;
  Gtk::TreeView view_;
  Gtk::CellRendererText* input_renderer_ = nullptr;
  sigc::signal<void> insert_, deletion_;
};
