// SPDX-License-Identifier: GPL-2.0-or-later
#include "joblist.h"

#include <gdk/gdkkeysyms.h>

#include "displaytext.h"
#include "screenscale.h"

#include <glibmm/i18n.h>

namespace {
// TRANSLATORS: the job list's column headers; the columns are narrow (about 10
// characters) but can be widened by the user.
const char* const kHeaders[7] = {N_("Input"), N_("Output"), N_("Label"), N_("Folders"), N_("Files"), N_("Size"),
                                 N_("Charset")};
// Unscaled widths, made fit for the screen by Scaled when each column is set up.
const int kWidths[7] = {70, 70, 80, 66, 66, 66, 145};
// The columns that take the width a wider window gives: the two paths.
const bool kExpands[7] = {true, true, false, false, false, false, false};
}  // namespace

// shown holds the seven texts the view displays, in column order, then come the exact bytes of
// input, output, label and charset; folders, files and size live only as shown text, and Row reads
// them back from there.
TJobList::Columns::Columns() {
  for (auto& c : shown) add(c);
  add(input);
  add(output);
  add(label);
  add(charset);
}

// columns_ is declared before store_, so it is complete when the store is created from it.
TJobList::TJobList() : store_(Gtk::ListStore::create(columns_)), view_(store_) {
  set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_IN);
  add(view_);
  for (int i = 0; i < 7; ++i) {
    auto* renderer = Gtk::manage(new Gtk::CellRendererText());
    auto* column = Gtk::manage(new Gtk::TreeViewColumn(_(kHeaders[i]), *renderer));
    column->add_attribute(renderer->property_text(), columns_.shown[i]);
    column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
    column->set_fixed_width(Scaled(kWidths[i]));
    column->set_expand(kExpands[i]);
    column->set_resizable(true);
    view_.append_column(*column);
    // Only the input column's renderer is kept, as it is the one cell that can be edited.
    if (i == 0) input_renderer_ = renderer;
  }
  // Rows stay in the order they were added: headers are not clickable, nothing sorts.
  view_.set_headers_clickable(false);
  view_.get_selection()->set_mode(Gtk::SELECTION_SINGLE);
  view_.set_enable_search(false);
  // The edited text arrives with the row's path as a string, which OnInputEdited turns back into
  // the row.
  input_renderer_->signal_edited().connect(sigc::mem_fun(*this, &TJobList::OnInputEdited));
  // The input cell is edited in place after a double-click or F2, never on a single click.
  input_renderer_->signal_editing_started().connect(
      [this](Gtk::CellEditable*, const Glib::ustring&) { input_renderer_->property_editable() = false; });
  view_.signal_row_activated().connect([this](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
    input_renderer_->property_editable() = true;
    // The true starts editing in the first column of the activated row.
    view_.set_cursor(path, *view_.get_column(0), true);
  });
  // Connected before the tree view's own handler, so F2 is seen first.
  view_.signal_key_press_event().connect(sigc::mem_fun(*this, &TJobList::OnKeyPress), false);
  // The columns are narrow for a path: the cell under the pointer shows its whole text.
  view_.set_has_tooltip(true);
  view_.signal_query_tooltip().connect(sigc::mem_fun(*this, &TJobList::OnQueryTooltip));
}

bool TJobList::OnQueryTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
  Gtk::TreeModel::Path path;
  Gtk::TreeViewColumn* column = nullptr;
  if (keyboard) {
    view_.get_cursor(path, column);
  } else {
    int bin_x = 0, bin_y = 0, cell_x = 0, cell_y = 0;
    // get_path_at_pos takes coordinates of the bin window, which lie below the headers; a point on
    // the headers or past the last row finds no row and gives no tooltip.
    view_.convert_widget_to_bin_window_coords(x, y, bin_x, bin_y);
    if (!view_.get_path_at_pos(bin_x, bin_y, path, column, cell_x, cell_y)) return false;
  }
  if (!column || path.empty()) return false;
  int index = -1;
  // The column's index is found by comparing pointers with the view's seven columns.
  for (int i = 0; i < 7; ++i)
    if (view_.get_column(i) == column) index = i;
  if (index < 0) return false;
  const Glib::ustring text = CellText(path[0], index);
  if (text.empty()) return false;
  tooltip->set_text(text);
  // Ties the tooltip to this cell, so moving to another cell asks again.
  view_.set_tooltip_cell(tooltip, &path, column, nullptr);
  return true;
}

bool TJobList::OnKeyPress(GdkEventKey* event) {
  // F2 with no row selected is left to the view.
  if (event->keyval != GDK_F2 || SelectedIndex() < 0) return false;
  input_renderer_->property_editable() = true;
  // The path is the row's index as a string, "3" for the fourth row.
  view_.set_cursor(Gtk::TreeModel::Path(std::to_string(SelectedIndex())), *view_.get_column(0), true);
  return true;
}

void TJobList::OnInputEdited(const Glib::ustring& path, const Glib::ustring& text) {
  Gtk::TreeModel::Row row = *store_->get_iter(path);
  // An unchanged text keeps the exact bytes of a name that is not valid UTF-8.
  if (text == row.get_value(columns_.shown[0])) return;
  row[columns_.shown[0]] = text;
  row[columns_.input] = Glib::filename_from_utf8(text);
}

int TJobList::Count() const { return static_cast<int>(store_->children().size()); }

int TJobList::SelectedIndex() const {
  // get_selection is not const in gtkmm, hence the cast on a method that changes nothing.
  auto iter = const_cast<Gtk::TreeView&>(view_).get_selection()->get_selected();
  if (!iter) return -1;
  // The list is flat, so the path's first index is the row's position.
  return store_->get_path(iter)[0];
}

void TJobList::Select(int index) { view_.get_selection()->select(Gtk::TreeModel::Path(std::to_string(index))); }

void TJobList::ClearSelection() { view_.get_selection()->unselect_all(); }

// index must lie between 0 and Count() - 1; nothing here checks it.
Gtk::TreeModel::Row TJobList::RowAt(int index) const {
  return *store_->get_iter(Gtk::TreeModel::Path(std::to_string(index)));
}

// insert_ is emitted once the row exists but before its cells are filled, so handlers see it
// counted with empty texts.
void TJobList::Append(const JobRecord& job) {
  Gtk::TreeModel::Row row = *store_->append();
  insert_.emit();
  row[columns_.input] = job.input;
  row[columns_.output] = job.output;
  row[columns_.label] = job.label;
  row[columns_.charset] = job.charset;
  // Paths go through DisplayText for showing, while the label is taken as it is and the three
  // counts are shown as the job's texts.
  const Glib::ustring shown[7] = {DisplayText(job.input), DisplayText(job.output), Glib::ustring(job.label),
                                  job.folders,      job.files,         job.size,
                                  job.charset};
  for (int i = 0; i < 7; ++i) row[columns_.shown[i]] = shown[i];
}

void TJobList::Delete(int index) {
  // Emitted before the erase, so handlers still count the row being deleted.
  deletion_.emit();
  store_->erase(store_->get_iter(Gtk::TreeModel::Path(std::to_string(index))));
}

// Paths, label and charset come from the hidden byte columns, the three counts from the shown
// texts.
JobRecord TJobList::Row(int index) const {
  Gtk::TreeModel::Row row = RowAt(index);
  JobRecord job;
  job.input = row.get_value(columns_.input);
  job.output = row.get_value(columns_.output);
  job.label = row.get_value(columns_.label);
  job.folders = row.get_value(columns_.shown[3]);
  job.files = row.get_value(columns_.shown[4]);
  job.size = row.get_value(columns_.shown[5]);
  job.charset = row.get_value(columns_.charset);
  return job;
}

// Neither index nor column (0 to 6) is checked.
Glib::ustring TJobList::CellText(int index, int column) const { return RowAt(index).get_value(columns_.shown[column]); }
