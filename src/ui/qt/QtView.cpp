// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/QtView.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include "ui/qt/FolderPicker.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/MessageBox.h"
#include "ui/qt/ModulePicker.h"
#include "ui/qt/PasswordDialog.h"

QtView::QtView(MainWindow& window, PasswordDialog& passwordDlg) : window_(window), passwordDlg_(passwordDlg) {}

QtView::~QtView()
{
    SetScreenCursor(crDefault);
}

void QtView::AddToken(const std::string& text, int slotIndex)
{
    // A combo box selects its first entry by itself; here only SelectToken selects.
    QComboBox* list = window_.TokenList();
    const int selected = list->currentIndex();
    list->addItem(QString::fromStdString(text), slotIndex);
    list->setCurrentIndex(selected);
}

int QtView::TokenCount() const
{
    return window_.TokenList()->count();
}

int QtView::SelectedToken() const
{
    return window_.TokenList()->currentIndex();
}

void QtView::SelectToken(int position)
{
    window_.TokenList()->setCurrentIndex(position);
}

int QtView::TokenSlot(int position) const
{
    return window_.TokenList()->itemData(position).toInt();
}

std::string QtView::FolderText() const
{
    return window_.FolderEdit()->text().toStdString();
}

void QtView::SetFolderText(const std::string& text)
{
    window_.FolderEdit()->setText(QString::fromStdString(text));
}

int QtView::ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags,
                           const std::string& details)
{
    return ShowQtMessageBox(&window_, text, caption, flags, details);
}

std::optional<std::string> QtView::PickFolder(const std::string& title, const std::string& start)
{
    return PickQtFolder(&window_, title, start);
}

bool QtView::CanPickFile() const
{
    return true;
}

int QtView::ShowMessageBoxWithButton(const std::string& text, const std::string& caption, unsigned flags,
                                     const std::string& extraButton)
{
    return ShowQtMessageBox(&window_, text, caption, flags, std::string(), extraButton);
}

std::optional<std::string> QtView::PickModuleFile(const std::string& title)
{
    return PickQtModuleFile(&window_, title);
}

TPasswordDlg& QtView::PasswordDlg()
{
    return passwordDlg_;
}

void QtView::SetScreenCursor(int cursor)
{
    const bool busy = cursor == crHourGlass;
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtView::Repaint()
{
    window_.repaint();
}

void QtView::PostAutoStart()
{
    window_.PostAutoStart();
}

void QtView::Close()
{
    window_.close();
}
