// Message text: '@' codes removed by their letter, the line-head rule, and the
// ruby and colour tags turned into codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "tools/message_text.h"

namespace {

std::string stripped(const MessageText& text, const char* in) {
    std::string out(std::strlen(in) + 1, '\0');
    text.stripMessageCodes(&out[0], in);
    return out.c_str();
}

TEST(MessageCodes, EachCodeTakesTheCharactersOfItsLetter) {
    const CharsetMode charset;
    const MessageText text(&charset);
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"A@R01B@WC@DE", "ABCDE"},       // @D: the '@' alone goes
        {"", ""},
        {"x@@y", "xy"},
        {"@V123z@E1y@Ct4w", "zyw"},    // five, three and four characters
        {"a@Fb@Ic@Kd@Le@Nf@Pg@Sh@Ti", "abcdefghi"},
        {"@A00@B01@C02q", "q"},
        {"@0@Zx", "0Zx"},                // digits and letters after W stay
        {"@あ", "あ"},                   // a lead byte after '@' stays whole
        {"ァP", "ァP"},                  // ァ is 83 40: its trail byte is no '@'
        {"ァ@K", "ァ"},
        {"@Aあいう", "いう"},            // a double-byte character inside a code goes whole
        // Codes cut off by the end of the text are never read past.
        {"text@A", "text"},
        {"text@R0", "text"},
        {"text@V12", "text"},
        {"a@", "a"},
    };
    for (const Case& c : cases) EXPECT_EQ(stripped(text, c.in), c.out) << c.in;
}

TEST(MessageCodes, LineHeadRuleKnowsItsCharacters) {
    const CharsetMode charset;
    const MessageText text(&charset);
    // The double-byte characters come from the compiler's code page 932 table.
    const char* doubleForbidden =
        "°’”‰′″℃、。々〉》」』】〕ぁぃぅぇぉっゃゅょゎ゛゜ゝゞァィゥェォッャュョヮヵヶ・ーヽヾ！％），．：；？］｝￠";
    int count = 0;
    for (const char* p = doubleForbidden; *p; p += 2, ++count) EXPECT_EQ(text.isLineHeadForbidden(p), 2) << count;
    EXPECT_EQ(count, 57);
    for (const char* p = "あア漢「（『＠　"; *p; p += 2) EXPECT_EQ(text.isLineHeadForbidden(p), 0) << p;
    for (const char* p = "!%),.:;?]}｡｣､･ｧｨｩｪｫｬｭｮｯｰﾞﾟ"; *p; ++p) EXPECT_EQ(text.isLineHeadForbidden(p), 1) << *p;
    for (const char* p = "A0([{-@ｱ\"~"; *p; ++p) EXPECT_EQ(text.isLineHeadForbidden(p), 0) << *p;
    // A lead byte at the end of the text is no character of the table.
    EXPECT_EQ(text.isLineHeadForbidden("\x81"), 0);

    // Single-byte text: 81 5B is two single bytes, and ']' is not among them.
    CharsetMode singleBytes;
    singleBytes.setMode(1);
    const MessageText plain(&singleBytes);
    EXPECT_EQ(plain.isLineHeadForbidden("ー"), 0);
    EXPECT_EQ(plain.isLineHeadForbidden("］"), 0);
    EXPECT_EQ(plain.isLineHeadForbidden("?"), 1);
}

const TagSpan& spanAt(const KeyedList& spans, int index) {
    KeyedListNode* node = spans.head();
    for (int i = 0; i < index; ++i) node = node->next;
    return *static_cast<const TagSpan*>(node->data);
}

TEST(MessageTags, RubyBecomesWaitAndRubyCodes) {
    const CharsetMode charset;
    KeyedList spans;
    MessageTagParser parser(&charset);
    parser.setSpans(&spans);
    // あ < R = か ん > 漢 < / R > い: bytes 0, 2, 3, 4, 5, 7, 9, 10, 12, 13, 14, 15, 16.
    const char* line = "あ<R=かん>漢</R>い";
    parser.scan("R", line, 0);
    ASSERT_EQ(spans.count(), 1);
    const TagSpan& span = spanAt(spans, 0);
    EXPECT_STREQ(span.attribute, "かん");
    EXPECT_EQ(span.openStart, 2);
    EXPECT_EQ(span.openEnd, 9);
    EXPECT_EQ(span.closeStart, 12);
    EXPECT_EQ(span.closeEnd, 15);
    char out[64];
    parser.strip(out, line);
    EXPECT_STREQ(out, "あ漢い");
    EXPECT_EQ(span.outStart, 2);
    EXPECT_EQ(span.outEnd, 4);
    EXPECT_EQ(parser.codeAt(0), nullptr);
    EXPECT_STREQ(parser.codeAt(2), "@W");
    EXPECT_STREQ(parser.codeAt(4), "@R00@W");
    parser.clearSpans();
    EXPECT_EQ(spans.count(), 1);  // the list stays the caller's
    EXPECT_EQ(parser.codeAt(2), nullptr);
}

TEST(MessageTags, SpansAreNumberedInTheirList) {
    const CharsetMode charset;
    struct Case {
        const char* tag;
        int mode;
        const char* text;
        const char* stripped;
        const char* attributes;  // joined by '|'
        const char* codes;       // "position=code" for each position that has one
    };
    const Case cases[] = {
        // A span at the start of the text keeps no wait code.
        {"R", 0, "<R=a>b</R>c", "bc", "a", "1=@R00@W"},
        {"R", 0, "x<R=a>b</R><R=c>d</R>e", "xbde", "a|c", "1=@W 2=@R00@W 3=@R01@W"},
        {"C", 1, "x<C=FF0000>red</C>y<C=00FF00>g</C>", "xredyg", "FF0000|00FF00", "1=@W 4=@Ct4@W 5=@W 6=@Ct5@W"},
        {"R", 0, "<R>a</R>", "a", "", "1=@R00@W"},            // no attribute
        {"R", 0, "<Rx=1>a</R>", "a", "=1", "1=@R00@W"},       // the name is compared for its length only
        {"R", 0, "<R=a>open", "<R=a>open", "", ""},           // never closed: no span
        {"R", 0, "text<R", "text<R", "", ""},                 // nothing after the name
        {"R", 0, "a<C=1>b</C>", "a<C=1>b</C>", "", ""},       // another tag
        {"R", 0, "a<R=1>b</", "a<R=1>b</", "", ""},           // a closing '<' needs a character after '/'
        // Where two codes fall on one position the first span's first code wins.
        {"R", 0, "x<R=a></R>y", "xy", "a", "1=@W"},
        {"R", 0, "x<R=a>b</R><R=c></R>d", "xbd", "a|c", "1=@W 2=@R00@W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KeyedList spans;
        MessageTagParser parser(&charset);
        parser.setSpans(&spans);
        parser.scan(c.tag, c.text, c.mode);
        std::string attributes;
        for (KeyedListNode* node = spans.head(); node; node = node->next)
            attributes += std::string(node == spans.head() ? "" : "|") + static_cast<TagSpan*>(node->data)->attribute;
        EXPECT_EQ(attributes, c.attributes);
        char out[64];
        parser.strip(out, c.text);
        EXPECT_STREQ(out, c.stripped);
        std::string codes;
        for (int position = 0; position <= static_cast<int>(std::strlen(out)); ++position)
            if (const char* code = parser.codeAt(position))
                codes += (codes.empty() ? "" : " ") + std::to_string(position) + "=" + code;
        EXPECT_EQ(codes, c.codes);
        // The codes of all positions in one walk are the same.
        std::vector<std::string> all(std::strlen(out) + 1);
        parser.appendCodes(all);
        codes.clear();
        for (size_t position = 0; position < all.size(); ++position)
            if (!all[position].empty())
                codes += (codes.empty() ? "" : " ") + std::to_string(position) + "=" + all[position];
        EXPECT_EQ(codes, c.codes);
    }
}

TEST(MessageTags, LinesOfOneMessageShareTheNumbering) {
    const CharsetMode charset;
    KeyedList spans;
    MessageTagParser parser(&charset);
    parser.setSpans(&spans);
    char out[64];
    parser.scan("R", "a<R=1>b</R>", 0);
    parser.strip(out, "a<R=1>b</R>");
    EXPECT_STREQ(parser.codeAt(2), "@R00@W");
    // The second line's positions are its own; its ruby is the message's second.
    parser.scan("R", "cd<R=2>e</R>", 0);
    parser.strip(out, "cd<R=2>e</R>");
    EXPECT_STREQ(out, "cde");
    EXPECT_EQ(spans.count(), 2);
    EXPECT_EQ(parser.codeAt(1), nullptr);
    EXPECT_STREQ(parser.codeAt(2), "@W");
    EXPECT_STREQ(parser.codeAt(3), "@R01@W");
    // Codes are added to what a position holds already.
    std::vector<std::string> codes = {"", "", "", "@K"};
    parser.appendCodes(codes);
    EXPECT_EQ(codes, (std::vector<std::string>{"", "", "@W", "@K@R01@W"}));
}

}  // namespace
