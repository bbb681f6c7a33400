// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/QtView.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "ui/qt/FolderPicker.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/MessageBox.h"
#include "ui/qt/ModulePicker.h"
#include "ui/qt/PasswordDialog.h"

// Keeps references only, so the main window and the PIN dialog must outlive this view.
QtView::QtView(MainWindow& window, PasswordDialog& passwordDlg) : FWindow(window), FPasswordDlg(passwordDlg) { }

QtView::~QtView()
{
    // Puts back a wait cursor still in force, so that each override SetScreenCursor pushed is
    // matched by one restore when the view goes.
    SetScreenCursor(crDefault);
}

void QtView::AddToken(const std::string& text, int slotIndex)
{
    // A combo box selects its first entry by itself; here only SelectToken selects.
    QComboBox* list = FWindow.TokenList();
    const int selected = list->currentIndex();
    list->addItem(QString::fromStdString(text), slotIndex);
    // Restores the index from before the add, or -1 when nothing was selected, so the first token
    // added leaves the list unselected.
    list->setCurrentIndex(selected);
}

int QtView::TokenCount() const
{
    // Counts token rows only: with the every-token entry at row 0, a list of 4 rows holds 3
    // tokens.
    return FWindow.TokenList()->count() - EveryTokenRows();
}

int QtView::SelectedToken() const
{
    // Positions count from the first token. With the entry shown, row 0 gives 0 - 1 = -1, and no
    // selection gives -1 - 1 = -2, which is clamped to -1.
    return std::max(FWindow.TokenList()->currentIndex() - EveryTokenRows(), -1);
}

void QtView::SelectToken(int position)
{
    // Maps a token position to its row, so position 0 is row 1 while the every-token entry is
    // shown.
    FWindow.TokenList()->setCurrentIndex(position + EveryTokenRows());
}

int QtView::TokenSlot(int position) const
{
    // Reads the slot index that AddToken stored as item data on that row.
    return FWindow.TokenList()->itemData(position + EveryTokenRows()).toInt();
}

void QtView::AddEveryTokenEntry(const std::string& text)
{
    QComboBox* list = FWindow.TokenList();
    // A second call relabels row 0 rather than inserting again, so the list never holds two such
    // entries.
    if (FEveryTokenEntry)
        list->setItemText(0, QString::fromStdString(text));
    else
        list->insertItem(0, QString::fromStdString(text), -1);
    FEveryTokenEntry = true;
    // Selecting the entry replaces any token selection.
    list->setCurrentIndex(0);
}

bool QtView::EveryTokenChosen() const
{
    return FEveryTokenEntry && FWindow.TokenList()->currentIndex() == 0;
}

int QtView::EveryTokenRows() const
{
    return FEveryTokenEntry ? 1 : 0;
}

void QtView::ClearTokens()
{
    FWindow.TokenList()->clear();
    // Cleared with the rows, else EveryTokenRows would still shift every position by one.
    FEveryTokenEntry = false;
    FWindow.ShowTokenList();
}

void QtView::ShowNoTokens(const std::string& text)
{
    FWindow.ShowNoTokens(QString::fromStdString(text));
}

void QtView::AddRunLine(const std::string& line)
{
    FWindow.AddRunLine(QString::fromStdString(line));
}

std::string QtView::FolderText() const
{
    return FWindow.FolderEdit()->text().toStdString();
}

void QtView::SetFolderText(const std::string& text)
{
    FWindow.FolderEdit()->setText(QString::fromStdString(text));
}

int QtView::ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags,
                           const std::string& details)
{
    return ShowQtMessageBox(&FWindow, text, caption, flags, details);
}

std::optional<std::string> QtView::PickFolder(const std::string& title, const std::string& start)
{
    return PickQtFolder(&FWindow, title, start);
}

bool QtView::CanPickFile() const
{
    return true;
}

int QtView::ShowMessageBoxWithButton(const std::string& text, const std::string& caption, unsigned flags,
                                     const std::string& extraButton)
{
    return ShowQtMessageBox(&FWindow, text, caption, flags, std::string(), extraButton);
}

std::optional<std::string> QtView::PickModuleFile(const std::string& title)
{
    return PickQtModuleFile(&FWindow, title);
}

void QtView::OfferModulePicker(bool offered)
{
    FWindow.ModuleButton()->setVisible(offered);
}

TPasswordDlg& QtView::PasswordDlg()
{
    return FPasswordDlg;
}

void QtView::SetScreenCursor(int cursor)
{
    const bool busy = cursor == crHourGlass;
    // Only a change of state touches the cursor: Qt's override cursors stack, so each set must be
    // paired with exactly one restore.
    if (busy == FBusy)
        return;
    FBusy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtView::SetControlsEnabled(bool enabled)
{
    FWindow.SetControlsEnabled(enabled);
}

void QtView::WriteProgress(int written, int total, const std::string& keyName)
{
    FWindow.ShowProgress(written, total, QString::fromStdString(keyName));
}

void QtView::Repaint()
{
    // Paints at once instead of scheduling a paint, so the window updates while the caller keeps
    // the thread busy.
    FWindow.repaint();
}

void QtView::PostAutoStart()
{
    FWindow.PostAutoStart();
}

void QtView::Close()
{
    FWindow.close();
}
