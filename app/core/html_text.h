#pragma once

#include <QString>

namespace vq {

// Makes outside text safe inside our own rich text: & < > " ' become character entities
// (&amp; &lt; &gt; &quot; &#x27;). QString::toHtmlEscaped leaves the single quote alone.
QString html_escape(const QString& text);

} // namespace vq
