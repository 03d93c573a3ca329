#pragma once

#include <QString>

namespace vq {

// A rich-text tooltip `width` pixels wide: the title in bold, then every line of the message as a
// paragraph of its own, word-wrapped at white space to at most `wrap_column` characters (a longer
// word stands alone). Title and message are trimmed and HTML-escaped. Both empty: an empty text.
// A message that already begins with "<qt>" or "<html>" is our own rich text and is returned
// trimmed, without the title; never pass outside text that could begin so.
QString build_wrapped_tooltip(const QString& message, const QString& title = {}, int width = 420,
                              int wrap_column = 72);

// A tooltip that shows `text` as it is: text that Qt would take for rich text is converted to
// escaped rich text, anything else stays plain. For tooltips that show outside data.
QString plain_text_tooltip(const QString& text);

} // namespace vq
