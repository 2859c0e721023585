/*
 * Tests the XML pull reader by turning each event it yields into one text line and comparing whole
 * sequences. The tests check that markup comes out as written, with raw attribute values and
 * unexpanded references. Malformed input must stop with a byte offset and a fixed description,
 * nesting must be bounded, and a failed reader must keep giving the same error.
 * expand_xml_reference is tested on its own for the predefined names and numeric character
 * references.
 */
#include "support/xml_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::support {
namespace {

// Events as "Kind:name:text" lines, or the error as "error@offset: description".
std::vector<std::string> events_of(std::string_view document, std::size_t max_depth = 256) {
  // Indexed by the numeric value of event->kind, so this order must follow the enumerators of
  // XmlEventKind, or lines get the wrong kind name.
  static const char* const kNames[] = {"Start", "End",  "Empty",   "Text", "CData", "Comment",
                                       "PI",    "Decl", "DocType", "Ref",  "EOD"};
  // A depth of 256 is passed by default, the same bound the deep-document test expects from a
  // reader built without one.
  XmlPullReader reader(document, max_depth);
  std::vector<std::string> out;
  while (true) {
    const auto event = reader.next();
    // An error ends the list and is always its last line, which is why the error tests compare
    // only events.back().
    if (!event) {
      out.push_back("error@" + std::to_string(event.error().offset) + ": " +
                    event.error().description);
      return out;
    }
    std::string line = kNames[static_cast<int>(event->kind)];
    line += ":" + std::string(event->name) + ":" + std::string(event->text);
    for (const XmlAttribute& attribute : event->attributes) {
      line += " " + std::string(attribute.name) + "=[" + std::string(attribute.raw_value) + "]";
    }
    out.push_back(line);
    if (event->kind == XmlEventKind::EndOfDocument) return out;
  }
}

TEST(XmlPullReader, DeliversMarkupAsWritten) {
  const std::string document =
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n"
      "<!DOCTYPE m [<!ENTITY e \"a>b\"><!-- ]> --><?pi x?>]>"
      "<m a=\"1>2\" b='q\"'><!--note--><e/>A\r\nB&amp;&#13;&#10;<![CDATA[<x>]]><?go now?></m>";
  // The byte-order mark yields no event, and the CR LF after the declaration is a text event of
  // its own. A ">" inside an entity value, a comment or an attribute value does not end the markup
  // around it, and an attribute keeps the other kind of quote as part of its value.
  EXPECT_EQ(events_of(document), (std::vector<std::string>{
                                     "Decl:xml:version=\"1.0\"",
                                     "Text::\r\n",
                                     "DocType:: m [<!ENTITY e \"a>b\"><!-- ]> --><?pi x?>]",
                                     "Start:m: a=[1>2] b=[q\"]",
                                     "Comment::note",
                                     "Empty:e:",
                                     "Text::A\r\nB",
                                     "Ref:amp:",
                                     "Ref:#13:",
                                     "Ref:#10:",
                                     "CData::<x>",
                                     "PI:go:now",
                                     "End:m:",
                                     "EOD::",
                                 }));
}

TEST(XmlPullReader, SkipsAttributesItCannotParse) {
  // Attribute a (unquoted value), c (no value) and the bare quoted string are dropped without an
  // error, while spaces around the "=" of d are accepted.
  EXPECT_EQ(events_of("<b a=input type=\"input\" c d = 'x' \"e\"/>"),
            (std::vector<std::string>{"Empty:b: type=[input] d=[x]", "EOD::"}));
}

TEST(XmlPullReader, NeverExpandsDeclaredEntities) {
  // An entity declared in the document (here one that names a file) stays an unexpanded
  // reference; nothing outside the document is ever read.
  const auto events =
      events_of("<!DOCTYPE m [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><m>&x;</m>");
  EXPECT_EQ(events, (std::vector<std::string>{"DocType:: m [<!ENTITY x SYSTEM "
                                              "\"file:///etc/passwd\">]",
                                              "Start:m:", "Ref:x:", "End:m:", "EOD::"}));
  // An undeclared name also gives nothing, so a caller cannot expand the document's own entity
  // through this function either.
  EXPECT_EQ(expand_xml_reference("x"), std::nullopt);
}

TEST(XmlPullReader, RejectsMalformedDocumentsWithByteOffsets) {
  struct Case {
    std::string document;
    std::string error;
  };
  // Offsets point where the faulty construct begins. In the first case, 17 is the 9 bytes of
  // "<message>" plus the 8 of "<block1>". An unclosed element is reported at the end of the
  // document (10 in the third case).
  const Case cases[] = {
      {"<message><block1></message>",
       "error@17: end tag </message> does not match start tag <block1>"},
      {"<a></a></b>", "error@7: end tag </b> has no start tag"},
      {"<a><b></b>", "error@10: element <a> is not closed"},
      {"<a><!-- x </a>", "error@3: comment is not closed"},
      {"<a>x &amp y</a>", "error@5: reference is not closed with \";\""},
      {"<a b=\"x></a>", "error@0: tag <a> is not closed"},
      {"< a/>", "error@0: malformed start tag"},
      {"<a><1/></a>", "error@3: malformed start tag"},
      {"<a></a", "error@3: end tag </a> is not closed"},
      {"<a x<b/>", "error@4: unexpected \"<\" in tag <a>"},
      {"<a=1/>", "error@2: unexpected character in tag <a>"},
      {"<!DOCTYPE a [ <!-- > ]>", "error@0: document type declaration is not closed"},
      {"<!ELEMENT a>", "error@0: malformed markup after \"<!\""},
      {"<?xml version", "error@0: processing instruction is not closed"},
      {"<a><![CDATA[x</a>", "error@3: CDATA section is not closed"},
      {"<", "error@0: markup is not closed"},
  };
  for (const Case& test : cases) {
    const auto events = events_of(test.document);
    EXPECT_EQ(events.back(), test.error) << test.document;
  }
}

TEST(XmlPullReader, BoundsNestingDepth) {
  // With a bound of 2, the empty-element tag <c/> at the third level passes, but the start tag <c>
  // fails at its offset 6, so only start tags count against the bound.
  EXPECT_EQ(events_of("<a><b><c/></b></a>", 2).back(), "EOD::");
  EXPECT_EQ(events_of("<a><b><c></c></b></a>", 2).back(),
            "error@6: elements are nested deeper than 2");

  // The default bound holds against a deep document without exhausting the stack.
  std::string deep;
  // Each "<a>" is three bytes and none is closed, so the 257th, which breaks the default bound,
  // starts at 256 * 3 = 768.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  XmlPullReader reader(deep);
  std::expected<XmlEvent, XmlError> event;
  do {
    event = reader.next();
  } while (event);
  EXPECT_EQ(event.error().description, "elements are nested deeper than 256");
  EXPECT_EQ(event.error().offset, 256u * 3);
}

TEST(XmlPullReader, RepeatsItsErrorOnceFailed) {
  // The first call fails on "</a>". Later calls must repeat that error and never go on to "<b/>".
  XmlPullReader reader("</a><b/>");
  ASSERT_FALSE(reader.next().has_value());
  const auto again = reader.next();
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().description, "end tag </a> has no start tag");
}

TEST(ExpandXmlReference, PredefinedEntitiesAndEveryValidCharacter) {
  struct Case {
    std::string_view name;
    std::optional<std::string> text;
  };
  // Leading zeros and lower-case hex digits are accepted. Nothing is returned for an upper-case
  // "X", missing digits, signs, trailing letters, overflowing numbers, or code points XML excludes
  // (NUL, controls, surrogates, FFFE, beyond 10FFFF).
  const Case cases[] = {
      {"lt", "<"},
      {"gt", ">"},
      {"amp", "&"},
      {"quot", "\""},
      {"apos", "'"},
      {"#13", "\r"},
      {"#10", "\n"},
      {"#9", "\t"},
      {"#65", "A"},
      {"#0065", "A"},
      {"#39", "'"},
      {"#xD", "\r"},
      {"#x41", "A"},
      {"#xe9", "\xC3\xA9"},
      {"#x1F600", "\xF0\x9F\x98\x80"},
      {"#x10FFFF", "\xF4\x8F\xBF\xBF"},
      // Not characters XML allows, or not numbers at all: nothing.
      {"#0", std::nullopt},
      {"#8", std::nullopt},
      {"#xD800", std::nullopt},
      {"#xFFFE", std::nullopt},
      {"#x110000", std::nullopt},
      {"#99999999999999999999999", std::nullopt},
      {"#X41", std::nullopt},
      {"#", std::nullopt},
      {"#x", std::nullopt},
      {"#12a", std::nullopt},
      {"#-1", std::nullopt},
      {"nbsp", std::nullopt},
      {"AMP", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(expand_xml_reference(test.name), test.text) << test.name;
  }
}

}  // namespace
}  // namespace quorvane::support
