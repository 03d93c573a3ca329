/*
 * Turns raw MusicBrainz tag objects into graded genre records. get_matching_item_tags() picks the
 * tags of one artist or recording out of a stored JSON answer, and build_genre_tag_from_raw_tag()
 * then derives the fields of one record from one such tag. The normalized form comes first,
 * because the display name and the rejection reason are both looked up by it. The tables are
 * therefore written in normalized form: lower case, single blanks, no blanks around "/" or "-".
 * They are constants built on first use and are not changed afterwards.
 */
#include "app/musicbrainz/genre_tag_rules.h"

#include "app/core/number_text.h"
#include "app/core/text_rules.h"

#include <QHash>
#include <QSet>
#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vq {

namespace {

// Maps spelling variants to one form. The lookup runs once, on the already normalized text, so a
// target must be a final form and not the key of another entry. A key with a capital, an
// underscore or " - " would never be found. The targets for decades, such as "80's" -> "1980s",
// lead into the non-genre list, so those tags are rejected there.
const QHash<QString, QString>& tag_aliases() {
    static const QHash<QString, QString> aliases = {
        {u"hip hop"_s, u"hip-hop"_s},
        {u"hiphop"_s, u"hip-hop"_s},
        {u"hip hop rnb and dance hall"_s, u"hip-hop r&b and dancehall"_s},
        {u"rap music"_s, u"rap"_s},
        {u"synth pop"_s, u"synthpop"_s},
        {u"synth-pop"_s, u"synthpop"_s},
        {u"poprock"_s, u"pop rock"_s},
        {u"pop-rock"_s, u"pop rock"_s},
        {u"dance-pop"_s, u"dance pop"_s},
        {u"euro-pop"_s, u"euro pop"_s},
        {u"euro-disco"_s, u"euro disco"_s},
        {u"dance music"_s, u"dance"_s},
        {u"rhythm and blues"_s, u"r&b"_s},
        {u"rhythm & blues"_s, u"r&b"_s},
        {u"rnb"_s, u"r&b"_s},
        {u"r b"_s, u"r&b"_s},
        {u"contemporary rnb"_s, u"contemporary r&b"_s},
        {u"contemporary rhythm and blues"_s, u"contemporary r&b"_s},
        {u"rock n roll"_s, u"rock and roll"_s},
        {u"rock 'n' roll"_s, u"rock and roll"_s},
        {u"rock & roll"_s, u"rock and roll"_s},
        {u"edm"_s, u"electronic dance music"_s},
        {u"dnb"_s, u"drum and bass"_s},
        {u"drum n bass"_s, u"drum and bass"_s},
        {u"drum & bass"_s, u"drum and bass"_s},
        {u"post bop"_s, u"post-bop"_s},
        {u"contemporary pop/rock"_s, u"contemporary pop rock"_s},
        {u"swedish pop/rock"_s, u"swedish pop rock"_s},
        {u"80's"_s, u"1980s"_s},
        {u"90's"_s, u"1990s"_s},
        {u"70's"_s, u"1970s"_s},
        {u"00's"_s, u"2000s"_s},
    };
    return aliases;
}

// Display names that the word rule in display_tag_name() would get wrong, or that are fixed here
// anyway. By that rule "r&b" would become "R&b" and "am pop" would become "Am Pop". The keys are
// normalized tags, after the aliases.
const QHash<QString, QString>& display_aliases() {
    static const QHash<QString, QString> aliases = {
        {u"r&b"_s, u"R&B"_s},
        {u"contemporary r&b"_s, u"Contemporary R&B"_s},
        {u"hip-hop"_s, u"Hip-Hop"_s},
        {u"hip-hop r&b and dancehall"_s, u"Hip-Hop, R&B and Dancehall"_s},
        {u"electronic dance music"_s, u"Electronic Dance Music"_s},
        {u"am pop"_s, u"AM Pop"_s},
    };
    return aliases;
}

// Tags known to describe something other than a genre. A tag is compared as a whole, so both
// "singer songwriter" and "singer-songwriter" are listed, as normalization doesn't turn one into
// the other.
const QSet<QString>& non_genre_tags() {
    static const QSet<QString> tags = {
        u"male vocalist"_s,
        u"united states"_s,
        u"united kingdom"_s,
        u"female vocalist"_s,
        u"music of sweden"_s,
        u"african american"_s,
        u"singer songwriter"_s,
        u"singer-songwriter"_s,
        u"grammy award winner"_s,
        u"2008 universal fire victim"_s,
        u"1001 albums you must hear before you die"_s,
        u"uk"_s,
        u"60s"_s,
        u"70s"_s,
        u"80s"_s,
        u"90s"_s,
        u"usa"_s,
        u"gold"_s,
        u"1950s"_s,
        u"1960s"_s,
        u"1970s"_s,
        u"1980s"_s,
        u"1990s"_s,
        u"2000s"_s,
        u"2010s"_s,
        u"dutch"_s,
        u"brazil"_s,
        u"canada"_s,
        u"danish"_s,
        u"france"_s,
        u"french"_s,
        u"german"_s,
        u"polish"_s,
        u"singer"_s,
        u"sweden"_s,
        u"austria"_s,
        u"belgian"_s,
        u"british"_s,
        u"denmark"_s,
        u"england"_s,
        u"english"_s,
        u"finnish"_s,
        u"germany"_s,
        u"russian"_s,
        u"swedish"_s,
        u"american"_s,
        u"austrian"_s,
        u"canadian"_s,
        u"composer"_s,
        u"european"_s,
        u"japanese"_s,
        u"vocalist"_s,
        u"brazilian"_s,
        u"norwegian"_s,
        u"australian"_s,
        u"palindrome"_s,
        u"netherlands"_s,
        u"scandinavian"_s,
    };
    return tags;
}

// The allowlist: only a tag equal to one of these entries is accepted. There is no matching by
// part, so "indie rock" is rejected although "rock" is listed. A new genre has to be added in its
// normalized form, after aliases; "synth-pop" here would never match, because it arrives as
// "synthpop".
const QSet<QString>& genre_keywords() {
    static const QSet<QString> keywords = {
        u"j-pop"_s,
        u"g-funk"_s,
        u"doo-wop"_s,
        u"pop rap"_s,
        u"big band"_s,
        u"folk pop"_s,
        u"hard bop"_s,
        u"new wave"_s,
        u"pop soul"_s,
        u"trip hop"_s,
        u"acid jazz"_s,
        u"folk rock"_s,
        u"glam rock"_s,
        u"hard rock"_s,
        u"hip house"_s,
        u"punk rock"_s,
        u"soft rock"_s,
        u"soul jazz"_s,
        u"bossa nova"_s,
        u"deep house"_s,
        u"euro house"_s,
        u"vocal jazz"_s,
        u"gangsta rap"_s,
        u"heavy metal"_s,
        u"post-grunge"_s,
        u"swedish pop"_s,
        u"classic rock"_s,
        u"hardcore rap"_s,
        u"bubblegum pop"_s,
        u"chicago blues"_s,
        u"pop and chart"_s,
        u"christian rock"_s,
        u"easy listening"_s,
        u"jazz and blues"_s,
        u"bubblegum dance"_s,
        u"mainstream rock"_s,
        u"alternative rock"_s,
        u"progressive rock"_s,
        u"scandinavian pop"_s,
        u"power electronics"_s,
        u"adult contemporary"_s,
        u"classic pop and rock"_s,
        u"instrumental country"_s,
        u"traditional bluegrass"_s,
        u"dub"_s,
        u"pop"_s,
        u"rap"_s,
        u"folk"_s,
        u"funk"_s,
        u"jazz"_s,
        u"punk"_s,
        u"rock"_s,
        u"soul"_s,
        u"bebop"_s,
        u"blues"_s,
        u"cajun"_s,
        u"dance"_s,
        u"disco"_s,
        u"house"_s,
        u"latin"_s,
        u"metal"_s,
        u"noise"_s,
        u"opera"_s,
        u"salsa"_s,
        u"samba"_s,
        u"swing"_s,
        u"boogie"_s,
        u"fusion"_s,
        u"garage"_s,
        u"gospel"_s,
        u"motown"_s,
        u"reggae"_s,
        u"techno"_s,
        u"trance"_s,
        u"ambient"_s,
        u"baroque"_s,
        u"cabaret"_s,
        u"country"_s,
        u"dubstep"_s,
        u"electro"_s,
        u"europop"_s,
        u"ragtime"_s,
        u"broadway"_s,
        u"chillout"_s,
        u"synthpop"_s,
        u"americana"_s,
        u"bluegrass"_s,
        u"breakbeat"_s,
        u"christmas"_s,
        u"classical"_s,
        u"downtempo"_s,
        u"eurodance"_s,
        u"electronic"_s,
        u"electropop"_s,
        u"eurovision"_s,
        u"industrial"_s,
        u"alternative"_s,
        u"instrumental"_s,
        u"r&b"_s,
        u"am pop"_s,
        u"hip-hop"_s,
        u"euro pop"_s,
        u"pop rock"_s,
        u"post-bop"_s,
        u"dance pop"_s,
        u"euro disco"_s,
        u"drum and bass"_s,
        u"rock and roll"_s,
        u"contemporary r&b"_s,
        u"contemporary pop rock"_s,
        u"electronic dance music"_s,
        u"hip-hop r&b and dancehall"_s,
    };
    return keywords;
}

QString single_blanks(const QString& text) {
    return split_whitespace(text).join(u' ');
}

// First character upper-cased, the rest lower-cased.
QString capitalized(const QString& word) {
    // Split by code point, not by QChar, so that a first character outside the basic plane isn't
    // cut in the middle of its surrogate pair.
    const std::u32string points = to_code_points(word);
    if (points.empty())
        return word;
    return to_upper(from_code_points(points.substr(0, 1))) +
           to_lower(from_code_points(points.substr(1)));
}

// Reads a whole decimal number, or gives nothing. The text has to be used up to its end, so "12
// votes" and "3.5" give nothing, and so does a number too large for 64 bits.
std::optional<qint64> whole_number_text(const QString& text) {
    const std::string digits = strip(text).toStdString();
    std::string_view view(digits);
    // std::from_chars accepts a leading "-" but not a "+", so the plus is taken off first: "+7"
    // reads as 7.
    if (!view.empty() && view.front() == '+')
        view.remove_prefix(1);
    qint64 value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (view.empty() || error != std::errc() || end != view.data() + view.size())
        return std::nullopt;
    return value;
}

} // namespace

QString normalize_tag_name(const QString& value) {
    static const QRegularExpression around_slash = text_regex(u"\\s*/\\s*"_s);
    static const QRegularExpression around_hyphen = text_regex(u"\\s*-\\s*"_s);
    QString text = to_lower(strip(value));
    text.replace(u'_', u' ');
    // The dashes become hyphens before the blanks around hyphens are removed; in the other order
    // "hip – hop" would keep its blanks. As it stands, it becomes "hip - hop" and then "hip-hop".
    text.replace(QChar(0x2013), u'-');
    text.replace(QChar(0x2014), u'-');
    text.replace(around_slash, u"/"_s);
    text.replace(around_hyphen, u"-"_s);
    // Blanks are reduced before the alias lookup, since the keys hold single blanks. This also
    // trims what a leading or trailing underscore left: "_hip__hop" becomes "hip hop" here and
    // "hip-hop" by its alias.
    text = single_blanks(text);
    text = tag_aliases().value(text, text);
    return single_blanks(text);
}

QString display_tag_name(const QString& normalized_tag) {
    if (const auto alias = display_aliases().constFind(normalized_tag);
        alias != display_aliases().constEnd())
        return *alias;
    static const QSet<QString> small_words = {u"of"_s, u"and"_s, u"the"_s};
    QStringList words = normalized_tag.split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        // Compared as a whole word, before the split at hyphens: "drum and bass" becomes "Drum and
        // Bass", while a leading "the" is still capitalized.
        if (i > 0 && small_words.contains(words[i]))
            continue;
        // Empty parts are kept, so a hyphen at the edge of a word survives the join; capitalized()
        // gives an empty part back unchanged.
        QStringList parts = words[i].split(u'-');
        for (QString& part : parts)
            part = capitalized(part);
        words[i] = parts.join(u'-');
    }
    return words.join(u' ');
}

// The order of the checks decides which reason is reported, since the first that applies wins.
// "1980s" is in the non-genre list and gives "known_non_genre", whereas "1985" is not and gives
// "period_or_decade".
std::optional<QString> reject_tag_reason(const QString& normalized_tag) {
    static const QRegularExpression period = text_regex(u"^\\d{2,4}s?$"_s);
    if (normalized_tag.isEmpty())
        return u"empty"_s;
    if (non_genre_tags().contains(normalized_tag))
        return u"known_non_genre"_s;
    if (period.match(normalized_tag).hasMatch())
        return u"period_or_decade"_s;
    const bool genre = genre_keywords().contains(normalized_tag);
    // A guess by ending, for nationalities not listed: "italian" is caught here. The allowlist
    // takes precedence, so a genre ending in "ian" could be added there without being rejected by
    // this rule.
    if (normalized_tag.endsWith(u"ian"_s) && !genre)
        return u"likely_nationality"_s;
    if (!genre)
        return u"not_in_genre_allowlist"_s;
    return std::nullopt;
}

std::optional<qint64> tag_count_to_int(const Json& value) {
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The bound lies below the 64-bit limit of about 9.22e18, because casting a double outside
        // the range of the integer type is undefined. NaN and infinity are caught by the same
        // line.
        if (!std::isfinite(number) || std::fabs(number) > 9.0e18)
            return std::nullopt;
        // The fraction is cut off toward zero, so 4.9 counts as 4 and -0.5 as 0.
        return static_cast<qint64>(std::trunc(number));
    }
    if (value.is_string())
        return whole_number_text(json_string(value));
    return std::nullopt;
}

// A recording starts at 0.85, any other source type at 0.7. Five votes or more give 1.0 or 0.85,
// two to four give 0.93 or 0.78, and a negative count gives 0.55 or 0.4. A missing count, 0 and 1
// leave the base as it is. The limits 1.0 and 0.2 keep the result in range if the bases are
// changed.
double confidence_weight_for_tag(const QString& source_type, std::optional<qint64> tag_count) {
    const double base = source_type == SOURCE_TYPE_RECORDING ? 0.85 : 0.7;
    double weight = base;
    if (tag_count && *tag_count >= 5)
        weight = std::min(1.0, base + 0.15);
    else if (tag_count && *tag_count >= 2)
        weight = std::min(1.0, base + 0.08);
    else if (tag_count && *tag_count < 0)
        weight = std::max(0.2, base - 0.3);
    // Kept to four decimals so that the weights read as written (0.78, not 0.7799999999999999).
    return round_to_decimals(weight, 4);
}

// The first item with the wanted id decides, even if it has no tags. An empty result can therefore
// mean an unreadable answer, an unknown id or an item without tags; the caller can't tell these
// apart.
std::vector<Json> get_matching_item_tags(const QString& response_json_text,
                                         const char* collection_key, const QString& matched_id) {
    if (response_json_text.isEmpty() || matched_id.isEmpty())
        return {};
    Json answer;
    try {
        answer = parse_json(response_json_text.toUtf8());
    } catch (const std::exception&) {
        // An answer that can't be parsed counts as one without tags and doesn't reach the caller
        // as an exception.
        return {};
    }
    if (!answer.is_object())
        return {};
    const auto collection = answer.find(collection_key);
    if (collection == answer.end() || !collection->is_array())
        return {};
    const std::string wanted = matched_id.toStdString();
    for (const Json& item : *collection) {
        if (!item.is_object())
            continue;
        const auto id = item.find("id");
        if (id == item.end() || !id->is_string() || id->get_ref<const std::string&>() != wanted)
            continue;
        std::vector<Json> tags;
        const auto found = item.find("tags");
        if (found != item.end() && found->is_array()) {
            for (const Json& tag : *found) {
                // Entries that aren't objects are dropped, so what is returned can be searched for
                // "name" and "count".
                if (tag.is_object())
                    tags.push_back(tag);
            }
        }
        return tags;
    }
    return {};
}

// Builds a record for a rejected tag too, with its reason and weight, so nothing is filtered out
// here. The type follows from the reason alone: no reason means genre.
MusicBrainzGenreTag build_genre_tag_from_raw_tag(const QString& source_type,
                                                 const QString& source_table, const QString& source,
                                                 const QString& musicbrainz_id,
                                                 const QString& matched_name, const Json& raw_tag) {
    MusicBrainzGenreTag tag;
    tag.source_type = source_type;
    tag.source_table = source_table;
    tag.musicbrainz_id = musicbrainz_id;
    tag.matched_name = matched_name;
    const auto name = raw_tag.find("name");
    // A missing name becomes an empty one, which then normalizes to an empty tag and is rejected
    // as "empty".
    tag.tag_name = name == raw_tag.end() ? QString() : strip(json_value_text(*name));
    tag.normalized_tag = normalize_tag_name(tag.tag_name);
    tag.display_tag = display_tag_name(tag.normalized_tag);
    const auto count = raw_tag.find("count");
    tag.tag_count = count == raw_tag.end() ? std::nullopt : tag_count_to_int(*count);
    tag.rejection_reason = reject_tag_reason(tag.normalized_tag);
    tag.tag_type = tag.rejection_reason ? TAG_TYPE_REJECTED : TAG_TYPE_GENRE;
    tag.source = source;
    tag.confidence_weight = confidence_weight_for_tag(source_type, tag.tag_count);
    return tag;
}

} // namespace vq
