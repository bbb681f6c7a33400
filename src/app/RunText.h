// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "app/CertArchive.h"
#include "app/KeyRun.h"
#include "app/TokenSweep.h"
#include "app/View.h"
#include "folder/CertFolder.h"
#include "common/KeyRecord.h"
#include "token/Token.h"

// The texts of the main window and its update run, beyond the login's.

// The main window's caption, which captions every message box too.
constexpr const char* WindowCaption = "Запис сертифікатів";
constexpr const char* FolderPickerTitle = "Вкажіть папку з сертифікатами";

// A switch given more than once: the last one counts.
std::string RepeatedSwitchText(const std::string& name);
// A parameter the program does not know, ignored.
std::string UnknownParameterText(const std::string& param);

// The module refused C_Initialize with rv.
std::string ModuleStartRefusedText(CK_RV rv);
constexpr const char* NoTokensText = "Немає підключених токенів або карт\r\nПідключіть пристрій і повторіть операцію";

// How a run ends without writing.
constexpr const char* NoKeysText = "На токені не знайдено жодного ключа";
// Nothing new, with a line for each renewal that waits for its time (see PendingText).
std::string NothingNewText(const TRunPlan& plan);
constexpr const char* NoMatchText = "Відповідних сертифікатів не знайдено";
// Nothing to write, and each folder certificate that fits a key has its time over or not yet
// begun, some over: why, by the first such file and how many more, then the renewals held
// back; empty otherwise.
std::string NoneValidNowText(const TRunPlan& plan);

// Why the plan decided for key as it did.
std::string KeyReasonText(const TKeyRun& key);
// Why a written pair kept its identifier: ids, or Aligned for a certificate without a subject
// key identifier.
std::string KeptIdText(TIdOutcome ids);
// The refused step of a write, in words.
std::string StepText(TWriteStep step);

// "Помилка запису сертифіката:<name>\r\nКод: <hex>", then the key pair's label and the
// refused step (a copy that could not be saved: why); then each change that could not be
// taken back, naming the copy of an old certificate that could not be put back.
std::string WriteErrorText(const std::string& label, const ECertWriteError& error);

// The certificates an earlier failed write could not put back, now on the token again.
std::string PutBackText(const std::vector<TLostCertificate>& putBack);
// The marks and copies the put-back left alone, a paragraph each.
std::string LeftAloneText(const std::vector<std::string>& leftAlone);
// The state folder cannot be trusted with copies, for problem (StateFolderProblem).
std::string StateFolderProblemText(const std::string& problem);

// How many pairs kept their identifier, and why.
struct TKeptIds {
    std::size_t readOnly = 0;
    std::size_t taken = 0;
};
std::string WrittenText(std::size_t count, const TKeptIds& kept);
// "Записано N з M": written of total. Inline, for the windows' progress bars too.
inline std::string WrittenOfText(int written, int total)
{
    return "Записано " + std::to_string(written) + " з " + std::to_string(total);
}
// The same for the keys of plan written. When some renewals were left (their time over or not
// yet begun), "Записано N з M" with a line for each of them instead; and in details a line for
// each key written, then the folder's files left unwritten because their time is over.
std::string WrittenText(const TRunPlan& plan);
std::string WrittenDetails(const TRunPlan& plan);
// The details of a write the token refused after others: "Записано N з M", then the lines of
// WrittenDetails; empty when none was written.
std::string WrittenBeforeText(const TRunPlan& plan);

// What the run says of the token's lock: why it stops (Busy, Unavailable), or in one line that
// it keeps off only the user's own runs (HeldForUser); empty for Held.
std::string TokenLockText(TTokenLockOutcome outcome);

// The general error report's text: a Ukrainian sentence, then the error's own text.
std::string ErrorReportText(const std::exception& error);

// /t named no token present: the tokens there are listed by label and serial number, and by
// module where the list names modules.
std::string TokenNotFoundText(const std::string& wanted, const std::vector<TTokenEntry>& entries);

// /t named more than one token present (a label shared, one token's label another's serial
// number, or a URI that more than one token fits): the matching tokens are listed by label,
// serial number and slot; when they come through different modules, by the URI that picks
// each through its module.
std::string TokenAmbiguousText(const std::string& wanted, const std::vector<TTokenEntry>& matching);

// Why the URI given to /t names no token: uri.fault is not None.
std::string TokenUriFaultText(const std::string& wanted, const TTokenUri& uri);

// The console's question which of count tokens to take, and its answer to a wrong number.
TTokenQuestion TokenQuestion(std::size_t count);
// The console's question which token to take found the end of its input.
extern const char* const TokenChoiceCancelledText;

// The token a run works on, by label and serial number, for the run's first line.
std::string TokenNameText(const TTokenName& token);

// Why the folder cannot be scanned; state is not Listed.
std::string FolderErrorText(TFolderState state, const std::string& folder);

// What the run would do, for /n: tokenUri, the token's PKCS#11 URI, is the first line; now
// is the run's moment, as a date-time number. The folder's files that are no certificate are
// named only withSkipped (a run over every token names them once). module, when the token list
// names the module each token comes through, follows on a line of its own.
std::string PlanText(const TRunPlan& plan, double now, const std::string& tokenUri, bool withSkipped = true,
                     const std::string& module = "");

// One line for each folder certificate left unwritten because its time is over, by file name.
std::string NotWrittenText(const std::vector<TFileRun>& files);

// One line for each key whose renewal is held back until its time begins, since the token's
// certificate still counts: the key, the file and from when; empty when there is none.
std::string PendingText(const TRunPlan& plan);

// Lowercase hexadecimal digits of bytes, "—" for none.
std::string HexText(const TBytes& bytes);

// One token's line in the summary of a run over every token (/t *): the token as the run's
// first line names it, and how its run ended.
std::string SweepLineText(const TSweptToken& run, bool planOnly);
// The token list's entry that stands for all count tokens of a sweep.
std::string EveryTokenText(std::size_t count);
// A token that a stopped sweep did not reach.
std::string SweepNotRunText(const std::string& tokenName);
// The window's one box after such a run: a sentence, then the tokens' lines.
std::string SweepSummaryText(const std::vector<std::string>& lines);

// Waiting for tokens (/w) in a console, as the wait begins.
constexpr const char* WaitingForTokensText =
    "Очікування токенів: кожен підключений токен буде оброблено. Ctrl+C — завершити роботу";
// /w runs every token plugged in: a token named by /t cannot be waited for alone.
constexpr const char* WaitWithOneTokenText =
    "Ключ /w обробляє кожен підключений токен; разом з ним не можна вказати один токен (/t)";
