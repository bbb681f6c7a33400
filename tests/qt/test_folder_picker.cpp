// SPDX-License-Identifier: Apache-2.0
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "WindowDriver.h"
#include "ui/qt/FolderPicker.h"
#include "ui/qt/QtTranslation.h"

// Each case arms OnNextModal before it calls PickQtFolder, because the picker's exec() blocks: the
// 10 ms timer fires inside the dialog's own event loop, reads or drives the dialog and closes it,
// and only then does PickQtFolder return.
class FolderPickerTest : public QObject {
    Q_OBJECT

private slots:
    void offersExistingFoldersOnly();
    void cancelGivesNothing();
    void confirmGivesChosenFolder();
    void speaksUkrainian();
};

void FolderPickerTest::offersExistingFoldersOnly()
{
    QTemporaryDir start;
    QWidget owner;
    QString title;
    QFileDialog::FileMode mode{};
    QFileDialog::Options options;
    QString directory;
    QWidget* parent = nullptr;
    // The dialog's settings are copied into the locals while it is open and compared only after
    // PickQtFolder has returned.
    OnNextModal<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        mode = dialog->fileMode();
        options = dialog->options();
        directory = dialog->directory().absolutePath();
        parent = dialog->parentWidget();
        dialog->reject();
    });
    PickQtFolder(&owner, "Вкажіть папку з сертифікатами", start.path().toStdString());
    QCOMPARE(title, QString("Вкажіть папку з сертифікатами"));
    QCOMPARE(mode, QFileDialog::Directory);
    QVERIFY(options.testFlag(QFileDialog::ShowDirsOnly));
    QVERIFY(options.testFlag(QFileDialog::ReadOnly));  // no "new folder"
    QVERIFY(options.testFlag(QFileDialog::DontUseNativeDialog));
    QCOMPARE(directory, QDir(start.path()).absolutePath());
    QCOMPARE(parent, &owner);
}

void FolderPickerTest::cancelGivesNothing()
{
    QTemporaryDir start;
    // Escape rejects the picker, and a rejected picker must give an empty optional.
    OnNextModal<QFileDialog>([](QFileDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    QCOMPARE(PickQtFolder(nullptr, "t", start.path().toStdString()), std::nullopt);
}

void FolderPickerTest::confirmGivesChosenFolder()
{
    QTemporaryDir parent;
    QVERIFY(QDir(parent.path()).mkdir("Сертифікати"));
    const QString chosen = QDir(parent.path()).absoluteFilePath("Сертифікати");
    OnNextModal<QFileDialog>([&](QFileDialog* dialog) {
        // The name typed is relative to the picker's starting folder, parent, so the result is
        // expected as the absolute path in chosen.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("Сертифікати");
        static_cast<QDialog*>(dialog)->accept();
    });
    const auto picked = PickQtFolder(nullptr, "t", parent.path().toStdString());
    QVERIFY(picked);
    QCOMPARE(QString::fromStdString(*picked), chosen);
}

void FolderPickerTest::speaksUkrainian()
{
    // The translation is loaded into the running application before the picker is built, so that
    // the dialog's own labels are made in Ukrainian.
    QVERIFY(LoadQtTranslation(*QCoreApplication::instance()));
    QTemporaryDir start;
    QString lookIn, cancel;
    OnNextModal<QFileDialog>([&](QFileDialog* dialog) {
        lookIn = dialog->findChild<QLabel*>("lookInLabel")->text();
        cancel = dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->text();
        dialog->reject();
    });
    PickQtFolder(nullptr, "t", start.path().toStdString());
    // Only that the texts are there and differ from the English ones is checked, not the exact
    // wording; the ampersand is removed because it marks the shortcut letter.
    QVERIFY2(!lookIn.isEmpty() && lookIn != "Look in:", qPrintable(lookIn));
    QVERIFY2(!cancel.isEmpty() && cancel.remove('&') != "Cancel", qPrintable(cancel));
}

QTEST_MAIN(FolderPickerTest)
#include "test_folder_picker.moc"
