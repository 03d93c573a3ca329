/*
 * Turns failures of different origin into one form, a kind name plus a message, that can be shown
 * as "Kind: message". Errno values pass through error_kind_for_errno, both when os_error builds an
 * Error and when error_kind classifies a std::system_error. An Error carries its kind and message
 * with it, while other exceptions are classified by their dynamic type when asked about.
 */
#include "app/core/errors.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace vq {

QString visible_nul_text(QString text) {
    return text.replace(QChar(u'\0'), QChar(u'\u2400'));
}

Error::Error(std::string kind, const std::string& message)
    : Error(std::move(kind), Visible{visible_nul_text(QString::fromStdString(message))}) {}

Error::Error(std::string kind, const QString& message)
    : Error(std::move(kind), Visible{visible_nul_text(message)}) {}

// The base is initialised first, so it copies the text before message_ moves it out. what() hands
// out a C string, which is why NULs must already be replaced by now.
Error::Error(std::string kind, Visible visible)
    : std::runtime_error(visible.message.toStdString()), kind_(std::move(kind)),
      message_(std::move(visible.message)) {}

void raise_error(const char* kind, const QString& message) {
    throw Error(kind, message);
}

const char* error_kind_for_errno(int errnum) {
    switch (errnum) {
    case ENOENT:
        return "FileNotFoundError";
    case EACCES:
    case EPERM:
        return "PermissionError";
    case EEXIST:
        return "FileExistsError";
    case ENOTDIR:
        return "NotADirectoryError";
    case EISDIR:
        return "IsADirectoryError";
    // EWOULDBLOCK equals EAGAIN on Linux, so a lock held elsewhere gets this kind, and a separate
    // case label would not compile.
    case EAGAIN:
    case EALREADY:
    case EINPROGRESS:
        return "BlockingIOError";
    case ECHILD:
        return "ChildProcessError";
    case EPIPE:
    case ESHUTDOWN:
        return "BrokenPipeError";
    case ECONNABORTED:
        return "ConnectionAbortedError";
    case ECONNREFUSED:
        return "ConnectionRefusedError";
    case ECONNRESET:
        return "ConnectionResetError";
    case EINTR:
        return "InterruptedError";
    case ESRCH:
        return "ProcessLookupError";
    case ETIMEDOUT:
        return "TimeoutError";
    default:
        return "OSError";
    }
}

// On Linux in the C locale, ENOENT with "/a" gives a FileNotFoundError reading "[Errno 2] No such
// file or directory: '/a'"; an empty path drops the last part.
Error os_error(int errnum, const QString& path) {
    QString message = QStringLiteral("[Errno %1] %2")
                          .arg(errnum)
                          .arg(QString::fromLocal8Bit(std::strerror(errnum)));
    if (!path.isEmpty())
        message += QStringLiteral(": '%1'").arg(path);
    return Error(error_kind_for_errno(errnum), message);
}

std::string error_kind(const std::exception& e) {
    if (const auto* vq_error = dynamic_cast<const Error*>(&e))
        return vq_error->kind();
    // std::filesystem and std::thread report operating-system errors with their errno value.
    if (const auto* system = dynamic_cast<const std::system_error*>(&e)) {
        // The same number means something else in another category, such as iostream's, so such a
        // code is not read as an errno and falls through to the type tests below.
        const std::error_category& category = system->code().category();
        if (category == std::generic_category() || category == std::system_category())
            return error_kind_for_errno(system->code().value());
    }
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return "MemoryError";
    if (dynamic_cast<const std::out_of_range*>(&e))
        return "IndexError";
    if (dynamic_cast<const std::invalid_argument*>(&e) ||
        dynamic_cast<const std::domain_error*>(&e))
        return "ValueError";
    return "RuntimeError";
}

QString error_message(const std::exception& e) {
    if (const auto* vq_error = dynamic_cast<const Error*>(&e))
        return vq_error->message();
    return QString::fromUtf8(e.what());
}

QString error_text(const std::exception& e) {
    return QString::fromStdString(error_kind(e)) + QStringLiteral(": ") + error_message(e);
}

} // namespace vq
