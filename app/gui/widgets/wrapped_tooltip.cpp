/*
 * Turns plain message text into tooltip markup. The text goes through as code points: it is cut
 * into lines, each line is trimmed and wrapped, and only a finished line is escaped and joined
 * with tags. Escaping last matters, because an entity such as "&amp;" then counts as the one
 * character the reader sees.
 */
#include "app/gui/widgets/wrapped_tooltip.h"

#include "app/core/html_text.h"
#include "app/core/text_rules.h"

#include <QStringList>
#include <QTextDocument>
#include <string>
#include <vector>

namespace vq {

namespace {

bool is_line_break(char32_t c) {
    switch (c) {
    case U'\n':
    case U'\r':
    case 0x0B:
    case 0x0C:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Lines at every line break; "\r\n" is one break and a break at the very end opens no line.
std::vector<std::u32string> split_lines(const std::u32string& text) {
    std::vector<std::u32string> lines;
    std::u32string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!is_line_break(text[i])) {
            line += text[i];
            continue;
        }
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')
            ++i;
        lines.push_back(std::move(line));
        // A moved-from string has no guaranteed content, so it is cleared before the next line is
        // collected.
        line.clear();
    }
    // "a\n\nb" gives "a", an empty line and "b", while "a\n" gives just "a".
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

struct Chunk {
    std::u32string text;
    bool space = false;
};

// Alternating runs of words and of white space; every white-space character counts as a blank.
std::vector<Chunk> split_chunks(const std::u32string& line) {
    std::vector<Chunk> chunks;
    for (const char32_t c : line) {
        const bool space = is_strip_space(c);
        if (chunks.empty() || chunks.back().space != space)
            chunks.push_back(Chunk{{}, space});
        chunks.back().text += space ? U' ' : c;
    }
    return chunks;
}

// Greedy wrapping of one trimmed line: breaks only at white space, never inside a word.
QStringList wrap_line(const std::u32string& line, std::size_t column) {
    const std::vector<Chunk> chunks = split_chunks(line);
    QStringList lines;
    std::size_t next = 0;
    while (next < chunks.size()) {
        // The blanks at which the previous line was broken are dropped, so a continuation line
        // starts with a word.
        if (chunks[next].space && !lines.isEmpty())
            ++next;
        std::vector<const Chunk*> taken;
        std::size_t length = 0;
        // With column 7, "aaa bbb cc" takes 3 + 1 + 3 = 7 characters; the next blank would make 8,
        // so "cc" goes to a second line.
        while (next < chunks.size() && length + chunks[next].text.size() <= column) {
            length += chunks[next].text.size();
            taken.push_back(&chunks[next++]);
        }
        // Taking at least one chunk here also keeps the outer loop moving; otherwise a long word
        // would be tried again forever.
        if (taken.empty() && next < chunks.size())
            taken.push_back(&chunks[next++]); // a word longer than the column, unbroken
        if (!taken.empty() && taken.back()->space)
            taken.pop_back();
        // Nothing but blanks was left; they are already consumed, so going round again cannot loop
        // on them.
        if (taken.empty())
            continue;
        std::u32string text;
        for (const Chunk* chunk : taken)
            text += chunk->text;
        lines.append(html_escape(from_code_points(text)));
    }
    return lines;
}

} // namespace

QString build_wrapped_tooltip(const QString& message, const QString& title, int width,
                              int wrap_column) {
    const QString body = strip(message);
    const QString heading = strip(title);
    if (body.isEmpty() && heading.isEmpty())
        return {};
    // The comparison is case-sensitive: "<HTML>" is escaped and wrapped like ordinary text.
    if (body.startsWith(QLatin1StringView("<qt>")) || body.startsWith(QLatin1StringView("<html>")))
        return body;

    QString title_part;
    if (!heading.isEmpty())
        title_part =
            QStringLiteral("<b>") + html_escape(heading) + QStringLiteral("</b><br/><br/>");

    // The lower bound comes before the cast, since a negative column would become a huge unsigned
    // number and switch wrapping off. A column of 1 puts every word on its own line.
    const std::size_t column = static_cast<std::size_t>(std::max(wrap_column, 1));
    QStringList paragraphs;
    // An empty line wraps to an empty list and so to an empty paragraph, which keeps blank lines
    // of the message visible as extra space.
    for (const std::u32string& line : split_lines(to_code_points(body)))
        paragraphs.append(wrap_line(to_code_points(strip(from_code_points(line))), column)
                              .join(QStringLiteral("<br/>")));

    const QString pixels = QString::number(width);
    return QStringLiteral("<html><head/><body><div style='width: ") + pixels +
           QStringLiteral("px; max-width: ") + pixels +
           QStringLiteral("px; white-space: normal; line-height: 130%;'>") + title_part +
           paragraphs.join(QStringLiteral("<br/><br/>")) + QStringLiteral("</div></body></html>");
}

QString plain_text_tooltip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

} // namespace vq
