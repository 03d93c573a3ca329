// Language files and the placeholder texts inside them: the strict loader and the placeholder
// grammar must refuse bad input with their own errors, never crash.
#include "app/core/errors.h"
#include "app/shell/language_service.h"
#include "app/core/placeholder_text.h"
#include "app/core/text_rules.h"

#include <cstddef>
#include <cstdint>

namespace {

void exercise_text(const QString& text) {
    static const QVariantMap values{{QStringLiteral("count"), 3}, {QStringLiteral("name"), "x"}};
    vq::extract_placeholders(text);
    try {
        vq::fill_placeholders(text, values);
    } catch (const vq::Error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        for (const auto& entry : vq::parse_language_text(bytes, QStringLiteral("fuzz.json")))
            exercise_text(entry.second);
    } catch (const vq::LanguageFileError&) {
    }
    if (const auto text = vq::decode_utf8_strict(bytes))
        exercise_text(*text);
    return 0;
}
