// SPDX-License-Identifier: Apache-2.0
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include "TestSupport.h"
#include "WindowDriver.h"
#include "ui/qt/PasswordDialog.h"
#include "ui/qt/QtFrontEnd.h"

// Whole runs driven through the window against a throw-away SoftHSM2 token holding one
// RSA key pair with an old self-signed certificate, and a folder with its renewal.
// The module stays loaded for the life of the process, so each case runs in a process of
// its own (see CMakeLists.txt).
class FullRunTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void interactiveRun();
    void unattendedRun_data();
    void unattendedRun();
    void startupEndsProgram_data();
    void startupEndsProgram();
    void nothingNew_data();
    void nothingNew();
    void moduleChosenFromTheMessage();

private:
    // Runs the token script; its standard output.
    QString Token(const QStringList& args);
    std::vector<std::string> Args(const QStringList& switches) const;
    // "<class> <id-hex> <label>" per object on the token, sorted.
    QStringList Objects();
    QString StoredCertificateOf(const QString& id);
    QStringList RenewedObjects() const;

    QTemporaryDir FTemp;
    QString FTokenDir;
    QString FFolder;
    QString FSameFolder;  // holds the token's own certificate
    QString FNewCert;
    QString FOldCert;
    QString FNewKeyId;
};

namespace {

constexpr const char* Module = "/usr/lib/softhsm/libsofthsm2.so";

template <class T>
T* Child(QWidget* window, const char* name)
{
    return window->findChild<T*>(QString::fromLatin1(name));
}

struct TBoxSeen {
    QString text;
    QString details;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool windowStillShown = false;
};

void AnswerNextBox(TBoxSeen& seen, QObject* owner = nullptr)
{
    OnNextModal<QMessageBox>(
        [&seen](QMessageBox* box) {
            seen.text = box->text();
            seen.details = box->detailedText();
            seen.icon = box->icon();
            seen.windowStillShown = MainWindowShown() != nullptr;
            box->button(QMessageBox::Ok)->click();
        },
        owner);
}

void AnswerPin(const QString& pin)
{
    OnNextModal<PasswordDialog>([pin](PasswordDialog* dialog) {
        QLineEdit* field = Child<QLineEdit>(dialog, "Password");
        QTest::keyClicks(field, pin);
        QTest::keyClick(field, Qt::Key_Return);
    });
}

void CancelPin()
{
    OnNextModal<PasswordDialog>([](PasswordDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
}

}  // namespace

QString FullRunTest::Token(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(TOKENCERT_SUPPORT_DIR "/softhsm-token"), args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("softhsm-token %s: %s", qPrintable(args.join(' ')), process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::vector<std::string> FullRunTest::Args(const QStringList& switches) const
{
    std::vector<std::string> args{"tokencert"};
    for (const QString& s : switches)
        args.push_back(s.toStdString());
    return args;
}

QStringList FullRunTest::Objects()
{
    QStringList lines;
    for (const std::string& line : TokenObjects(FTokenDir.toStdString()))
        lines.append(QString::fromStdString(line));
    return lines;
}

QString FullRunTest::StoredCertificateOf(const QString& id)
{
    const std::optional<TBytes> value =
        TokenCertValue(FTokenDir.toStdString(), id.toStdString(), FTemp.filePath("read.der").toStdString());
    return QString::fromStdString(HexDigits(value.value_or(TBytes{})));
}

// One certificate, the renewed one, with the key pair under its key identifier.
QStringList FullRunTest::RenewedObjects() const
{
    return {"cert " + FNewKeyId + " signing", "privkey " + FNewKeyId + " signing", "pubkey " + FNewKeyId + " signing"};
}

void FullRunTest::initTestCase()
{
    if (!QFile::exists(Module))
        QSKIP("SoftHSM2 is not installed");
    QVERIFY(FTemp.isValid());
    FTokenDir = FTemp.filePath("token");
    FFolder = FTemp.filePath("Сертифікати");
    QVERIFY(QDir().mkpath(FFolder));
    FOldCert = FTemp.filePath("old.der");
    FNewCert = FFolder + "/renewed.cer";
    Token({"init", FTokenDir, "Demo token"});
    Token({"key", FTokenDir, "rsa2048", "signing", "01"});
    // Beyond the 30 days a run warns of a certificate's end in: no warning box in these runs.
    Token({"mkcert", FTokenDir, "signing", FOldCert, "60"});
    Token({"cert", FTokenDir, FOldCert, "signing", "01"});
    FSameFolder = FTemp.filePath("same");
    QVERIFY(QDir().mkpath(FSameFolder));
    QVERIFY(QFile::copy(FOldCert, FSameFolder + "/signing.cer"));
    Token({"mkcert", FTokenDir, "signing", FNewCert, "730"});
    qputenv("SOFTHSM2_CONF", Token({"env", FTokenDir}).trimmed().section('=', 1).toUtf8());

    QProcess openssl;
    openssl.start("openssl", {"x509", "-inform", "DER", "-in", FNewCert, "-noout", "-ext", "subjectKeyIdentifier"});
    QVERIFY(openssl.waitForFinished());
    FNewKeyId = QString::fromLatin1(openssl.readAllStandardOutput()).section('\n', 1).remove(':').trimmed().toLower();
    QVERIFY(!FNewKeyId.isEmpty());
}

// The user chooses the token and the folder, presses the button and types the PIN.
void FullRunTest::interactiveRun()
{
    QString afterCancel = "unset";
    QString afterChoice;
    TBoxSeen box;
    WhenWindowReady([&](QWidget* window) {
        const auto closeAtEnd = qScopeGuard([window] { window->close(); });
        auto* tokens = Child<QComboBox>(window, "CbToken");
        auto* folder = Child<QLineEdit>(window, "EdDirName");
        // The free slot SoftHSM2 lists after the token's is left out: its token is not initialised.
        QCOMPARE(tokens->count(), 1);
        tokens->setCurrentIndex(0);

        folder->setText("typed by hand");
        OnNextModal<QFileDialog>([](QFileDialog* picker) { QTest::keyClick(picker, Qt::Key_Escape); });
        Child<QPushButton>(window, "BtFolder")->click();
        afterCancel = folder->text();

        folder->clear();
        OnNextModal<QFileDialog>([this](QFileDialog* picker) {
            picker->findChild<QLineEdit*>("fileNameEdit")->setText(FFolder);
            static_cast<QDialog*>(picker)->accept();
        });
        Child<QPushButton>(window, "BtFolder")->click();
        afterChoice = folder->text();

        AnswerPin("1234");
        AnswerNextBox(box);
        Child<QPushButton>(window, "BtUpdate")->click();
        // The run goes on on its own thread; the window closes once it is over.
        QTRY_VERIFY_WITH_TIMEOUT(WindowIdle(window), 60000);
    });
    QCOMPARE(RunMainWindow(Args({"/m", Module})), 0);
    QCOMPARE(afterCancel, QString("typed by hand"));
    QCOMPARE(afterChoice, FFolder);
    QCOMPARE(box.text, QString("Сертифікат успішно записаний"));
    // The certificate written, behind the details button.
    QVERIFY2(box.details.startsWith("«") && box.details.contains(", CKA_ID ") && !box.details.contains('\n'),
             qPrintable(box.details));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QVERIFY(box.windowStillShown);
    QCOMPARE(Objects(), RenewedObjects());
}

// With /a the run starts on its own and the window closes after it, however it ended.
void FullRunTest::unattendedRun_data()
{
    QTest::addColumn<bool>("confirmPin");
    QTest::addColumn<int>("status");
    QTest::newRow("PIN typed") << true << 0;
    QTest::newRow("PIN dialog cancelled") << false << 1;
}

void FullRunTest::unattendedRun()
{
    QFETCH(bool, confirmPin);
    QFETCH(int, status);
    TBoxSeen box;
    if (confirmPin) {
        AnswerPin("1234");
        AnswerNextBox(box);
    } else {
        CancelPin();
    }
    QCOMPARE(RunMainWindow(Args({"/m", Module, "/a", "/f", FFolder})), status);
    QVERIFY(!MainWindowShown());
    if (confirmPin) {
        QCOMPARE(box.text, QString("Сертифікат успішно записаний"));
        QVERIFY(box.windowStillShown);
        QCOMPARE(Objects(), RenewedObjects());
    } else {
        QFile old(FOldCert);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(StoredCertificateOf("01"), QString::fromLatin1(old.readAll().toHex()));
    }
}

// Help, and a module that cannot be loaded, end the program from the window's start.
void FullRunTest::startupEndsProgram_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("textStart");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("windowShown");
    QTest::newRow("help") << QStringList{"/m", Module, "/?", "/a"}
                          << "Параметри командного рядка:" << QMessageBox::NoIcon << 0 << false;
    QTest::newRow("no module") << QStringList{"/m", FTemp.filePath("missing.so"), "/a"}
                               << "Не вдається завантажити бібліотеку PKCS#11 " + FTemp.filePath("missing.so") + "\n"
                               << QMessageBox::Critical << 1 << true;
}

void FullRunTest::startupEndsProgram()
{
    QFETCH(QStringList, switches);
    QFETCH(QString, textStart);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(int, status);
    QFETCH(bool, windowShown);
    TBoxSeen box;
    AnswerNextBox(box);
    QCOMPARE(RunMainWindow(Args(switches)), status);
    QVERIFY2(box.text.startsWith(textStart), qPrintable(box.text));
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.windowStillShown, windowShown);
    QVERIFY(!MainWindowShown());
}

// The token holds the folder's certificate already, as after every run but the first: no
// error, and with /q no box at all.
void FullRunTest::nothingNew_data()
{
    QTest::addColumn<QStringList>("quiet");
    QTest::addColumn<QString>("text");
    QTest::newRow("shown") << QStringList{} << "Не знайдено оновлених сертифікатів";
    QTest::newRow("quiet") << QStringList{"/q"} << "";
}

void FullRunTest::nothingNew()
{
    QFETCH(QStringList, quiet);
    QFETCH(QString, text);
    QObject waitEnds;  // a quiet run shows no box: the wait for one ends with the test
    TBoxSeen box;
    AnswerNextBox(box, &waitEnds);
    QCOMPARE(RunMainWindow(Args(QStringList{"/m", Module, "/a", "/f", FSameFolder} + quiet)), 2);
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QVERIFY(!MainWindowShown());
}

// A module that cannot be loaded is replaced from its message: the picker's module is loaded,
// remembered in the user's settings, and the window goes on with its tokens.
void FullRunTest::moduleChosenFromTheMessage()
{
    const QString config = FTemp.filePath("config");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    QString boxText, buttonText;
    int tokenCount = -1;
    OnNextModal<QMessageBox>([&](QMessageBox* box) {
        boxText = box->text();
        auto* extra = box->findChild<QPushButton*>("ExtraButton");
        buttonText = extra->text();
        OnNextModal<QFileDialog>([&](QFileDialog* picker) {
            picker->findChild<QLineEdit*>("fileNameEdit")->setText(Module);
            WhenWindowReady([&](QWidget* window) {
                tokenCount = Child<QComboBox>(window, "CbToken")->count();
                window->close();
            });
            static_cast<QDialog*>(picker)->accept();
        });
        extra->click();
    });
    QCOMPARE(RunMainWindow(Args({"/m", FTemp.filePath("missing.so")})), 0);
    QVERIFY2(boxText.startsWith("Не вдається завантажити бібліотеку PKCS#11 " + FTemp.filePath("missing.so")),
             qPrintable(boxText));
    QCOMPARE(buttonText, QString("Вказати модуль…"));
    QCOMPARE(tokenCount, 1);
    QFile remembered(config + "/tokencert.conf");
    QVERIFY(remembered.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(remembered.readAll()), QString("module=%1\n").arg(Module));
}

QTEST_MAIN(FullRunTest)
#include "test_full_run.moc"
