// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QDialog>

#include "app/View.h"

class QFontMetrics;
class QLabel;
class QLineEdit;

// The PIN dialog PasswordDlg: one masked field, OK (Enter) and Cancel (Esc, close box).
class PasswordDialog : public QDialog, public TPasswordDlg {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* owner = nullptr);

    bool Execute(int maxLen, TPin& pin) override;
    // The caption of the field names the token, cut in the middle to the dialog's width.
    void SetPrompt(const std::string& text) override;

private:
    void TakeTypedText(TPin& pin);
    static QString FitPrompt(const QString& prompt, const QFontMetrics& metrics, int width);
    void CentreOverOwner();

    QLabel* FLabel;
    QLineEdit* FPassword;
};
