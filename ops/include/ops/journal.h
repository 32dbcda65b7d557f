// The journal: every History line of the window and of the command-line program, with the date,
// time, location and address, appended to a log in the user's state folder that is rotated by
// size. The History list of a window is gone at exit; the journal is what the operator reads the
// morning after.
//
// One line per History line, fields separated by TAB:
//   2026-12-20 02:00:13 <TAB> tarvex <TAB> North depot <TAB> A <TAB> Send <TAB> DnLoad A:\DATA.TXT
// The address is "-" for a line that concerns the whole location (Connect, Polling, a summary).
// TAB, CR, LF and other control bytes inside a field are written escaped (\t, \r, \n, \033 as
// `ls -b` writes them), so a line of the journal is always one entry and safe on a terminal.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ops {

inline constexpr std::size_t kJournalMaxBytes = 1024 * 1024;  // then journal.log becomes journal.1.log
inline constexpr std::size_t kJournalKeptFiles = 5;           // journal.1.log .. journal.5.log

class Journal {
public:
    // program: the name written in every line ("TarvexApp", "tarvex").
    Journal(std::filesystem::path folder, std::string program,
            std::size_t maxBytes = kJournalMaxBytes, std::size_t keptFiles = kJournalKeptFiles);

    const std::filesystem::path& file() const { return file_; }

    // Appends one History line (its kind letter, then its text). address '\0' for none.
    // false when the log cannot be written; the caller's work goes on regardless.
    bool append(std::string_view location, char address, std::string_view historyLine);

    // The lines a window's History takes for one exchange: the sent text, the received text and
    // the status line of status (none for a code without a status text), each when present.
    bool appendExchange(std::string_view location, char address, const std::optional<std::string>& sent,
                        const std::optional<std::string>& received, int status);

private:
    std::filesystem::path file_;
    std::string program_;
    std::size_t maxBytes_;
    std::size_t keptFiles_;
    std::mutex mutex_;  // several lines polled side by side share one journal
};

// The journal of this process in the state folder, made on first use with this program name.
// nullptr when there is no state folder.
Journal* ProcessJournal(std::string_view program);

// The text after the date and time for one History line, as append writes it.
std::string JournalEntry(std::string_view program, std::string_view location, char address,
                         std::string_view historyLine);

// The address a History text names: the letter before the first ":\" ("DnLoad A:\X"), or the
// text's last word when that is one address letter ("Reset B", "... of C"). '\0' for none.
char AddressOfHistoryText(std::string_view text);

}  // namespace ops
