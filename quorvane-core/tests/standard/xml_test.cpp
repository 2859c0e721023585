/*
 * Tests the conversion of FIN messages to and from an XML form. read_fin parses FIN text,
 * write_xml lays it out as an indented document, read_xml parses such a document back, and
 * write_fin rebuilds the FIN text. Round trips check that header, direction and fields survive
 * while blocks 3 and 5 are dropped. Byte-exact expectations pin down the layout and escaping. The
 * read_xml cases cover editor indentation, references, CDATA, comments, the direction attribute,
 * where fields may sit, and error texts.
 */
#include "standard/xml.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/text.hpp"

namespace quorvane::standard {
namespace {

using Fields = std::vector<FinField>;

using support::lf_to_crlf;

// The document around the given block-4 content, with an empty header.
std::string document(std::string_view block4) {
  // A block1 with a non-empty applicationId gives read_xml a header to find; the Errors test shows
  // that a document whose only header element is empty is rejected.
  return "<message><block1><applicationId>F</applicationId></block1><block4>" +
         std::string(block4) + "</block4></message>";
}

// One message of each type, two of them input messages, with multi-line values and the
// characters the XML form must escape.
const std::vector<std::string>& sample_messages() {
  // FIN text is converted to CRLF so that write_fin, which must reproduce each sample byte for
  // byte, is compared against the same line endings it writes.
  static const std::vector<std::string> samples = {
      lf_to_crlf("{1:F01ALPHGB2LAXXX0001000123}{2:I900BETADEFFXXXXN}{4:\n"
           ":20:DBT0001\n:21:REL-0001\n:25:12345678\n:13D:2503141200+0100\n"
           ":32A:250314EUR1250,00\n:52A:ALPHGB2L\n:72:/BNF/PAYMENT FOR INVOICE\n//42 & <CO>\n-}"),
      lf_to_crlf("{1:F01BETADEFFAXXX0002000456}{2:O9101530250314ALPHGB2LAXXX00020004562503141530N}"
           "{4:\n:20:CRD0002\n:21:REL0002\n:25:DE89370400440532013000\n"
           ":32A:250314USD99,5\n:50K:/1234567\nJOHN SMITH\n1 HIGH STREET\n"
           ":52D:BANK OF SOMEWHERE\nLONDON\n:56A:GAMMFRPP\n-}"),
      lf_to_crlf("{1:F01BETADEFFAXXX0003000789}{2:O9400800250315ALPHGB2LAXXX00030007892503150800}"
           "{4:\n:20:STMT250315\n:25:12345678\n:28C:75/1\n:60F:C250314EUR1000,00\n"
           ":61:2503150315D250,00NTRFREF1//BREF1\nSUPPLEMENT\n:86:FIRST LINE\nSECOND > LINE\n"
           ":61:2503150315C75,50NMSCNONREF\n:62F:C250315EUR825,50\n:64:C250315EUR825,50\n"
           ":65:C250316EUR825,50\n:65:C250317EUR825,50\n:86:CLOSING REMARKS\n-}"),
      lf_to_crlf("{1:F01BETADEFFAXXX0004000001}{2:I942ALPHGB2LXXXXU3003}{4:\n"
           ":20:INT0001\n:21:NONREF\n:25:12345678\n:28C:76/2\n:34F:EURD100,\n:34F:EURC200,\n"
           ":13D:2503151045+0100\n:61:250315D300,00NCHKCHQ77\n:86:CHEQUE 77\n"
           ":90D:1EUR300,00\n:90C:0EUR0,\n:86:\n-}"),
      lf_to_crlf("{1:F01BETADEFFAXXX0005000002}{2:O9501700250315ALPHGB2LAXXX00050000022503151700N}"
           "{4:\n:20:NOSTRO0315\n:25:987654321\n:28C:12/1\n:60M:D250315JPY1000,\n"
           ":61:250315C500,NTRFA'B\"C//D\n:62M:D250315JPY500,\n:64:D250315JPY500,\n-}"),
  };
  // The function-local static is built on first call, and each test shares that one vector.
  return samples;
}

TEST(XmlForm, FinToXmlAndBackGivesTheSameMessageForEveryType) {
  for (const std::string& fin : sample_messages()) {
    const FinMessage message = read_fin(fin);
    // A sample that parsed with problems would make the equality checks below compare a partial
    // message.
    ASSERT_TRUE(message.problems.empty()) << fin;
    const std::string xml = write_xml(message);
    const auto read = read_xml(xml);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, message) << xml;
    // Equality here proves that CRLF endings and multi-line values come back exactly as they were
    // in the FIN text.
    EXPECT_EQ(write_fin(*read), fin);
  }
}

TEST(XmlForm, RoundTripDropsOnlyBlocks3And5) {
  // The minimal message has every block present, so the only difference after the round trip is
  // the loss of blocks 3 and 5.
  const FinMessage message = read_fin("{1:F01A}{2:O940}{3:{108:X}}{4:\r\n:20:A\r\n-}{5:{CHK:1}}");
  const auto read = read_xml(write_xml(message));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->block3, std::nullopt);
  EXPECT_EQ(read->block5, std::nullopt);
  EXPECT_EQ(read->fields, message.fields);
  // Every header element is written, so the message read back carries all fourteen output
  // keys, empty where the original had none.
  EXPECT_EQ(read->header.size(), 14u);
  EXPECT_EQ(read->header.at("MIRDate"), "");
}

TEST(WriteXml, LaysOutTheDocumentByteForByte) {
  FinMessage message = read_fin(sample_messages()[0]);
  // Only the :20: field is kept, so the expected text below stays short; the added 72 value
  // carries a CRLF, both quote characters and the three escaped characters.
  message.fields.resize(1);
  message.fields.push_back({"72", "/BNF/A&B<C>\r\n//\"D'"});
  // The CRLF in the value is written as a bare LF, and quotes and apostrophes are left as they
  // are. Block 2 is marked input, so it has only three elements, with receiverAddress among them.
  EXPECT_EQ(write_xml(message),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
            "<message>\n"
            "<block1>\n"
            "\t<applicationId>F</applicationId>\n"
            "\t<serviceId>01</serviceId>\n"
            "\t<logicalTerminal>ALPHGB2LAXXX</logicalTerminal>\n"
            "\t<sessionNumber>0001</sessionNumber>\n"
            "\t<sequenceNumber>000123</sequenceNumber>\n"
            "</block1>\n"
            "<block2 type=\"input\">\n"
            "\t<messageType>900</messageType>\n"
            "\t<messagePriority>N</messagePriority>\n"
            "\t<receiverAddress>BETADEFFXXXX</receiverAddress>\n"
            "</block2>\n"
            "<block4>\n"
            "\t<tag>\n"
            "\t\t<name>20</name>\n"
            "\t\t<value>DBT0001</value>\n"
            "\t</tag>\n"
            "\t<tag>\n"
            "\t\t<name>72</name>\n"
            "\t\t<value>/BNF/A&amp;B&lt;C&gt;\n//\"D'</value>\n"
            "\t</tag>\n"
            "</block4>\n"
            "</message>\n");
}

TEST(WriteXml, EmptyOutputMessageWritesEveryOutputElementEmpty) {
  FinMessage message;
  // A default message is written as output, so ReceiverAddress, which only the input layout
  // writes, never appears, while ApplicationId is escaped.
  message.header = {{"ReceiverAddress", "NEVERWRITTEN"}, {"ApplicationId", "A&B"}};
  EXPECT_EQ(write_xml(message),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
            "<message>\n"
            "<block1>\n"
            "\t<applicationId>A&amp;B</applicationId>\n"
            "\t<serviceId></serviceId>\n"
            "\t<logicalTerminal></logicalTerminal>\n"
            "\t<sessionNumber></sessionNumber>\n"
            "\t<sequenceNumber></sequenceNumber>\n"
            "</block1>\n"
            "<block2 type=\"output\">\n"
            "\t<messageType></messageType>\n"
            "\t<senderInputTime></senderInputTime>\n"
            "\t<MIRDate></MIRDate>\n"
            "\t<MIRLogicalTerminal></MIRLogicalTerminal>\n"
            "\t<MIRSessionNumber></MIRSessionNumber>\n"
            "\t<MIRSequenceNumber></MIRSequenceNumber>\n"
            "\t<receiverOutputDate></receiverOutputDate>\n"
            "\t<receiverOutputTime></receiverOutputTime>\n"
            "\t<messagePriority></messagePriority>\n"
            "</block2>\n"
            "<block4>\n"
            "</block4>\n"
            "</message>\n");
}

TEST(XmlEscape, EscapesAmpersandAndAngleBracketsOnly) {
  // The & of the existing "&lt;" is escaped again, so the input is never treated as already
  // holding entities.
  EXPECT_EQ(xml_escape("&lt;<>\"'"), "&amp;lt;&lt;&gt;\"'");
}

TEST(StripLeadingTabs, LinesWithoutLeadingTabs) {
  // Only tabs are stripped, so the space and tab after them remain; a CR before LF is removed, and
  // the final LF adds no trailing empty line.
  EXPECT_EQ(strip_leading_tabs("\t\tA\r\n\t \tB\n\n\tC\n"),
            (std::vector<std::string_view>{"A", " \tB", "", "C"}));
  // A CR without a following LF is not a line end and stays in the text.
  EXPECT_EQ(strip_leading_tabs("X\r"), std::vector<std::string_view>{"X\r"});
  EXPECT_TRUE(strip_leading_tabs("").empty());
}

TEST(ReadXml, ValuesAsEditorsLayThemOut) {
  struct Case {
    std::string value_text;
    std::string value;
  };
  // In the first case the leading LF leaves an empty first line, which is dropped, and the final
  // tabs-only line becomes an empty last line, which yields the trailing CRLF. Unknown or null
  // references and "&;" read as nothing, CDATA is kept verbatim, spaces survive, and comments
  // vanish.
  const Case cases[] = {
      {"\n\t\t\tLINE1\n\t\t\t  LINE2\n\n\t\t\tLINE4\n\t\t", "LINE1\r\n  LINE2\r\n\r\nLINE4\r\n"},
      {"\r\n\tA\r\n\tB\r\n", "A\r\nB"},
      {"A&#13;&#10;B", "A\r\nB"},
      {"&#65;&#x42;&#xD;&#39;C", "AB\r'C"},
      {"A&nbsp;&#0;&;B", "AB"},
      {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
      {"<![CDATA[\n<x>&amp;\n]]>", "<x>&amp;"},
      {"  spaced  ", "  spaced  "},
      {"A<!-- note -->B", "AB"},
  };
  for (const Case& test : cases) {
    const auto read =
        read_xml(document("<tag><name>86</name><value>" + test.value_text + "</value></tag>"));
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->fields, (Fields{{"86", test.value}})) << test.value_text;
  }
}

TEST(ReadXml, HeaderElements) {
  // The root element's name is not checked, and element names become header keys with a capital
  // first letter, as applicationId becomes ApplicationId.
  const auto read = read_xml(
      "<?xml version=\"1.0\"?>\n<!DOCTYPE message>\n<anyroot>\n"
      "<block1>\n\t<applicationId> F\n</applicationId>\n\t<serviceId/>\n"
      "\t<logicalTerminal></logicalTerminal>\n\t<MIRDate>250314</MIRDate>\n\t<unknown>X</unknown>"
      "</block1>\n<block2><wrap><messageType>940</messageType></wrap></block2>\n</anyroot>");
  // The applicationId text " F\n" is read as "F", so header values are trimmed, unlike field
  // values.
  ASSERT_TRUE(read.has_value()) << read.error();
  // An empty-element tag sets nothing; a block-2 element under block1 is taken; an element
  // that is not a direct child of a block is not.
  EXPECT_EQ(read->header,
            (std::map<std::string, std::string>{
                {"ApplicationId", "F"}, {"LogicalTerminal", ""}, {"MIRDate", "250314"}}));
  // The document has no block4, so no fields are read.
  EXPECT_TRUE(read->fields.empty());
}

TEST(ReadXml, Direction) {
  // Only the exact attribute value input, in either quote style, gives I; a missing, uppercase,
  // space-prefixed or unquoted value gives O without an error.
  const std::pair<std::string, std::string> cases[] = {
      {"<block2 type=\"input\">", "I"},  {"<block2 type='input' x=\"1\">", "I"},
      {"<block2 type=\"output\">", "O"}, {"<block2>", "O"},
      {"<block2 type=\"INPUT\">", "O"},  {"<block2 type=\" input\">", "O"},
      {"<block2 type=input>", "O"},
  };
  for (const auto& [start_tag, direction] : cases) {
    const auto read =
        read_xml("<message>" + start_tag + "<messageType>940</messageType></block2></message>");
    ASSERT_TRUE(read.has_value()) << start_tag << ": " << read.error();
    EXPECT_EQ(read->direction, direction) << start_tag;
  }
}

TEST(ReadXml, FieldsNeedTheirPlaceInBlock4) {
  const auto read =
      read_xml(document("<tag><value>NO NAME</value></tag><tag><name> 20 </name></tag><tag/>"
                        "<tag><name>21</name><value>A</value><value>B</value></tag>"));
  ASSERT_TRUE(read.has_value()) << read.error();
  // A missing name or value reads as empty, a name is trimmed from " 20 " to "20", an empty <tag/>
  // adds nothing, and a second value replaces the first.
  EXPECT_EQ(read->fields, (Fields{{"", "NO NAME"}, {"20", ""}, {"21", "B"}}));

  // The message is still found through sessionNumber, but a tag outside block4 is not a field.
  const auto outside = read_xml(
      "<message><block1><sessionNumber>1</sessionNumber></block1>"
      "<tag><name>20</name><value>X</value></tag></message>");
  ASSERT_TRUE(outside.has_value());
  EXPECT_TRUE(outside->fields.empty());
}

TEST(ReadXml, Errors) {
  // Byte offsets count from zero: "<message><block1>" is 17 bytes, so the bad end tag starts at
  // byte 17, and the 58-byte second input ends at byte 58.
  const std::pair<std::string, std::string> cases[] = {
      {"<message></message>", "no <message> with blocks found"},
      {"<message><block1><applicationId/></block1><block4/></message>",
       "no <message> with blocks found"},
      {"<message><block1><x><applicationId>F</applicationId></x></block1></message>",
       "no <message> with blocks found"},
      {"<other><a>1</a></other>", "no <message> with blocks found"},
      {"", "no <message> with blocks found"},
      {"<message><block1></message>",
       "XML error at byte 17: end tag </message> does not match start tag <block1>"},
      {"<message><block1><applicationId>F</applicationId></block1>",
       "XML error at byte 58: element <message> is not closed"},
      {"<message>&#65</message>", "XML error at byte 9: reference is not closed with \";\""},
  };
  for (const auto& [text, error] : cases) {
    const auto read = read_xml(text);
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_EQ(read.error(), error) << text;
  }
}

TEST(ReadXml, DeclaredEntitiesAreNeitherExpandedNorLoaded) {
  // Entities declared in the DOCTYPE are neither expanded nor loaded, so their references read as
  // nothing.
  const auto read = read_xml(
      "<!DOCTYPE message [<!ENTITY secret SYSTEM \"file:///etc/passwd\">"
      "<!ENTITY big \"XXXXXXXX\">]>" +
      document("<tag><name>20</name><value>A&secret;&big;B</value></tag>"));
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->fields, (Fields{{"20", "AB"}}));
}

TEST(ReadXml, KeepsCrLfOfTheDocument) {
  // Once the whole document is converted to CRLF, the value lines "A" and "B" are joined with a
  // single CRLF, with no CR doubled.
  const auto read =
      read_xml(lf_to_crlf(document("<tag>\n<name>86</name>\n<value>A\nB\n</value>\n</tag>")));
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->fields, (Fields{{"86", "A\r\nB"}}));
}

}  // namespace
}  // namespace quorvane::standard
