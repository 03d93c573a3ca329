#pragma once

#include <QString>
#include <stdexcept>
#include <string>

namespace vq {

// The text with every NUL character shown as U+2400 ("\u2400"), so that a message built from
// outside data (a name read from a floppy image) is shown whole and never ends at a NUL.
QString visible_nul_text(QString text);

// An error with a stable kind name ("FileNotFoundError", "ValueError", "OperationalError", ...).
// Users see it as "Kind: message" (error_text). The message is kept as a QString with its NUL
// characters made visible; what() gives the same text in UTF-8.
class Error : public std::runtime_error {
public:
    Error(std::string kind, const std::string& message);
    Error(std::string kind, const QString& message);

    const std::string& kind() const noexcept { return kind_; }
    const QString& message() const noexcept { return message_; }

private:
    struct Visible {
        QString message;
    };
    Error(std::string kind, Visible visible);

    std::string kind_;
    QString message_;
};

[[noreturn]] void raise_error(const char* kind, const QString& message);

// Kind name for an errno value: FileNotFoundError, PermissionError, FileExistsError,
// NotADirectoryError, IsADirectoryError, TimeoutError, InterruptedError, BlockingIOError,
// BrokenPipeError, ConnectionAbortedError/RefusedError/ResetError, ChildProcessError,
// ProcessLookupError, else OSError.
const char* error_kind_for_errno(int errnum);

// An OSError-family error for errnum, message "[Errno N] strerror: 'path'" style.
Error os_error(int errnum, const QString& path = {});

// Kind name of any exception: vq::Error keeps its own; a std::system_error with an errno value
// (std::filesystem errors among them) takes that errno's kind; std::bad_alloc is MemoryError,
// std::invalid_argument / std::out_of_range ValueError / IndexError, others RuntimeError.
std::string error_kind(const std::exception& e);

// The message of any exception: a vq::Error's own message, else what() read as UTF-8.
QString error_message(const std::exception& e);

// "Kind: message" for display in status lines.
QString error_text(const std::exception& e);

} // namespace vq
