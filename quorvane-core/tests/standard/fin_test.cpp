#include "api/value_forms.hpp"
#include "standard/fin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/text.hpp"

namespace quorvane::standard {
namespace {

using Header = std::map<std::string, std::string>;
using Problems = std::vector<std::string>;
using Fields = std::vector<FinField>;

// Test texts are written with "\n"; messages travel with CR LF.
using support::lf_to_crlf;

const std::string kBlock1 = "{1:F01BANKBEBBAXXX0000000000}";
const std::string kBlock2 = "{2:O9401200250314BANKDEFFAXXX00000000002503141200N}";

TEST(ReadFin, BlankTextsReadAsAnEmptyOutputMessage) {
  for (const std::string text : {"", " \r\n\t", "\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF \n"}) {
    const FinMessage message = read_fin(text);
    EXPECT_EQ(message, FinMessage{}) << text;
    EXPECT_EQ(message.direction, "O");
  }
}

TEST(ReadFin, Block1IsCutIntoItsFiveSlices) {
  const FinMessage message = read_fin(kBlock1);
  EXPECT_EQ(message.header, (Header{{"ApplicationId", "F"},
                                    {"ServiceId", "01"},
                                    {"LogicalTerminal", "BANKBEBBAXXX"},
                                    {"SessionNumber", "0000"},
                                    {"SequenceNumber", "000000"}}));
  EXPECT_TRUE(message.problems.empty());

  EXPECT_EQ(read_fin("{1:F01BANKBEBBAXXX00000000001}").problems,
            Problems{"block 1 has 26 characters, expected 25"});

  const FinMessage short_block = read_fin("{1:F01}");
  EXPECT_EQ(short_block.header, (Header{{"ApplicationId", "F"},
                                        {"ServiceId", "01"},
                                        {"LogicalTerminal", ""},
                                        {"SessionNumber", ""},
                                        {"SequenceNumber", ""}}));
  EXPECT_TRUE(short_block.problems.empty());
}

TEST(ReadFin, HeaderSlicesAreByteRangesThatNeverCutACharacter) {
  // "é" takes bytes 2 and 3: the service id [1,3) would end inside it and the terminal [3,15)
  // would start inside it, so both are empty; later slices keep their byte offsets.
  const FinMessage message = read_fin(
      "{1:F0\xC3\xA9"
      "BANKBEBBAXX0001000002}");
  EXPECT_EQ(message.header.at("ApplicationId"), "F");
  EXPECT_EQ(message.header.at("ServiceId"), "");
  EXPECT_EQ(message.header.at("LogicalTerminal"), "");
  EXPECT_EQ(message.header.at("SessionNumber"), "0001");
  EXPECT_EQ(message.header.at("SequenceNumber"), "000002");
  // The length counts bytes: 25 of them, though only 24 characters.
  EXPECT_TRUE(message.problems.empty());
}

TEST(ReadFin, OutputBlock2) {
  const FinMessage message = read_fin("{2:O9401200250314BANKDEFFAXXX00010000022503141201N}");
  EXPECT_EQ(message.direction, "O");
  EXPECT_EQ(message.header, (Header{{"MessageType", "940"},
                                    {"SenderInputTime", "1200"},
                                    {"MIRDate", "250314"},
                                    {"MIRLogicalTerminal", "BANKDEFFAXXX"},
                                    {"MIRSessionNumber", "0001"},
                                    {"MIRSequenceNumber", "000002"},
                                    {"ReceiverOutputDate", "250314"},
                                    {"ReceiverOutputTime", "1201"},
                                    {"MessagePriority", "N"}}));
  EXPECT_TRUE(message.problems.empty());

  const FinMessage without_priority =
      read_fin("{2:O9401200250314BANKDEFFAXXX00010000022503141201}");
  EXPECT_EQ(without_priority.header.at("MessagePriority"), "");
  EXPECT_TRUE(without_priority.problems.empty());

  const FinMessage too_long = read_fin("{2:O9401200250314BANKDEFFAXXX00010000022503141201NX}");
  EXPECT_EQ(too_long.header.at("MessagePriority"), "N");
  EXPECT_EQ(too_long.problems, Problems{"block 2 has 48 characters, expected 46 or 47"});
}

TEST(ReadFin, InputBlock2KeepsTheRestAsPriority) {
  const FinMessage message = read_fin("{2:I940BANKDEFFXXXXN}");
  EXPECT_EQ(message.direction, "I");
  EXPECT_EQ(message.header, (Header{{"MessageType", "940"},
                                    {"ReceiverAddress", "BANKDEFFXXXX"},
                                    {"MessagePriority", "N"}}));
  EXPECT_EQ(read_fin("{2:I940BANKDEFFXXXXU3003}").header.at("MessagePriority"), "U3003");
  EXPECT_TRUE(message.problems.empty());
}

TEST(ReadFin, UnknownDirectionLetterIsReadAsOutput) {
  const FinMessage message = read_fin("{2:X9401200}");
  EXPECT_EQ(message.direction, "O");
  EXPECT_EQ(message.header.at("MessageType"), "940");
  EXPECT_EQ(message.header.at("SenderInputTime"), "1200");
  EXPECT_EQ(message.problems, Problems{"block 2 starts with \"X\", expected O or I"});

  EXPECT_EQ(read_fin("{2:}").problems, Problems{"block 2 starts with \"\", expected O or I"});
  // The letter is a whole character, even a multi-byte one.
  EXPECT_EQ(read_fin("{2:\xC3\x84"
                     "940}")
                .problems,
            Problems{"block 2 starts with \"\xC3\x84\", expected O or I"});
  // An input block 2 followed by one of unknown direction keeps "I".
  EXPECT_EQ(read_fin("{2:I940BANKDEFFXXXXN}{2:Z940}").direction, "I");
}

TEST(ReadFin, Block4Fields) {
  const FinMessage message =
      read_fin(lf_to_crlf("{4:\n:20:REF\n:86:LINE1\nLINE2\n:61:2503140314C100,00NTRFNONREF//X:Y\n"
                    ":28C:\n:2:X\n:2345:X\n:2_:X\n\n  \n-}"));
  EXPECT_EQ(message.fields, (Fields{{"20", "REF"},
                                    {"86", "LINE1\r\nLINE2"},
                                    {"61", "2503140314C100,00NTRFNONREF//X:Y"},
                                    {"28C", "\r\n:2:X\r\n:2345:X\r\n:2_:X\r\n\r\n  "}}));
  EXPECT_TRUE(message.problems.empty());
}

TEST(ReadFin, Block4LinesBeforeTheFirstField) {
  EXPECT_EQ(read_fin(lf_to_crlf("{4:\nABC\n:20:X\n-}")).problems,
            Problems{"block 4 line 2 is not inside a field"});
  EXPECT_EQ(read_fin(lf_to_crlf("{4:ABC\n\n \n:20:X\nXYZ\n-}")).problems,
            Problems{"block 4 line 1 is not inside a field"});
  // Text on the "{4:" line may itself be a field.
  EXPECT_EQ(read_fin(lf_to_crlf("{4::20:X\n-}")).fields, (Fields{{"20", "X"}}));
  // LF alone and CR LF both end lines; carriage returns ending a line go.
  EXPECT_EQ(read_fin("{4:\n:20:A\r\r\n:21:B\n-}").fields, (Fields{{"20", "A"}, {"21", "B"}}));
  // A CR inside a line stays; a line that opens with ":" but has no tag continues the field,
  // however long the field grows.
  EXPECT_EQ(read_fin("{4:\r\n:20:A\rB\r\n:X:no tag\n:2:\r\n:ABCD:x\r\n:21:C\r\r\r\nD\r\n:"
                     "\r\n-}")
                .fields,
            (Fields{{"20", "A\rB\r\n:X:no tag\r\n:2:\r\n:ABCD:x"}, {"21", "C\r\nD\r\n:"}}));
}

TEST(ReadFin, Block4Closers) {
  // A "-}" inside a field line does not end the block when a "-}" at the start of a line
  // follows.
  const FinMessage inside = read_fin(lf_to_crlf("{4:\n:20:A-}B\n:21:C\n-}"));
  EXPECT_EQ(inside.fields, (Fields{{"20", "A-}B"}, {"21", "C"}}));
  EXPECT_TRUE(inside.problems.empty());

  // Without one at the start of a line, the first "-}" ends it; the rest is scanned.
  const FinMessage inline_closer = read_fin("{4::20:A-}{5:X}");
  EXPECT_EQ(inline_closer.fields, (Fields{{"20", "A"}}));
  EXPECT_EQ(inline_closer.block5, "X");

  const FinMessage unclosed = read_fin(lf_to_crlf("{4:\n:20:A\n:21:B"));
  EXPECT_EQ(unclosed.fields, (Fields{{"20", "A"}, {"21", "B"}}));
  EXPECT_EQ(unclosed.problems, Problems{"block 4 is not closed with \"-}\""});
}

TEST(ReadFin, Blocks3And5KeepNestedBraces) {
  const FinMessage message =
      read_fin(kBlock1 + "{3:{108:MUR1}{121:X}}{4:\r\n-}{5:{CHK:0123456789AB}}");
  EXPECT_EQ(message.block3, "{108:MUR1}{121:X}");
  EXPECT_EQ(message.block5, "{CHK:0123456789AB}");
  EXPECT_TRUE(message.problems.empty());

  const FinMessage unclosed = read_fin("{3:{108:ABC}");
  EXPECT_EQ(unclosed.block3, "{108:ABC}");
  EXPECT_EQ(unclosed.problems, Problems{"block 3 is not closed"});

  EXPECT_EQ(read_fin("{5:}").block5, "");
  EXPECT_EQ(read_fin("{3:A}{3:B}").block3, "B");
}

TEST(ReadFin, BlockIdentifiers) {
  EXPECT_EQ(read_fin("{:X}").problems, Problems{"unknown block "});
  EXPECT_EQ(read_fin("{12:X}").problems, Problems{"unknown block 12"});
  EXPECT_EQ(read_fin("{1X}").problems, Problems{"block at character 1 has no identifier"});
  EXPECT_EQ(read_fin("{1:F01}{4").problems, Problems{"block at character 8 has no identifier"});
  // The identifier runs to the first ":", braces and all.
  EXPECT_EQ(read_fin("{{1:X}").problems, Problems{"unknown block {1"});
  EXPECT_EQ(read_fin("{12:X").problems, (Problems{"block 12 is not closed", "unknown block 12"}));
}

TEST(ReadFin, TextOutsideBlocksStopsTheScanAtItsCharacterPosition) {
  EXPECT_EQ(read_fin(lf_to_crlf("{4:\n:20:X\n-}xyz")).problems,
            Problems{"unexpected text outside a block at character 15"});
  // Blanks and line ends between blocks are no problem.
  EXPECT_TRUE(read_fin(lf_to_crlf("{4:\n:20:X\n-}\n \n{5:}")).problems.empty());
  // Positions count characters of the text after its byte-order marks and white space are
  // removed: "{3:ÄÖ}" is six characters, so "x" is the seventh.
  EXPECT_EQ(read_fin("\xEF\xBB\xBF\xEF\xBB\xBF \u2003{3:\xC3\x84\xC3\x96}\u3000x{1:F}").problems,
            Problems{"unexpected text outside a block at character 8"});
  // Blocks found before the stop are still read, and their problems follow the stop.
  const FinMessage message = read_fin("{2:X}?{1:F}");
  EXPECT_EQ(message.problems, (Problems{"unexpected text outside a block at character 6",
                                        "block 2 starts with \"X\", expected O or I"}));
  EXPECT_FALSE(message.header.contains("ApplicationId"));
}

TEST(ReadFin, TwoMessagesInOneTextReadAsOneWhoseLaterBlocksWin) {
  const FinMessage message =
      read_fin(lf_to_crlf(kBlock1 + "{4:\n:20:A\n-}\n{1:F01OTHRBEBBAXXX0000000000}{4:\n:20:B\n-}"));
  EXPECT_EQ(message.header.at("LogicalTerminal"), "OTHRBEBBAXXX");
  EXPECT_EQ(message.fields, (Fields{{"20", "B"}}));
}

TEST(WriteFin, WritesBlocksInOrder) {
  EXPECT_EQ(write_fin(FinMessage{}), "{1:}{2:O}{4:\r\n-}");

  FinMessage input;
  input.direction = "I";
  input.header = {{"ApplicationId", "F"},
                  {"ServiceId", "01"},
                  {"LogicalTerminal", "BANKBEBBAXXX"},
                  {"SessionNumber", "0000"},
                  {"SequenceNumber", "000000"},
                  {"MessageType", "900"},
                  {"ReceiverAddress", "BANKDEFFXXXX"},
                  {"MessagePriority", "N"},
                  {"MIRDate", "250314"}};  // not part of an input block 2
  input.block3 = "";
  input.block5 = "";
  input.fields = {{"20", "A"}, {"86", "L1\nL2\r\nL3\rX"}, {"72", ""}};
  EXPECT_EQ(write_fin(input),
            "{1:F01BANKBEBBAXXX0000000000}{2:I900BANKDEFFXXXXN}{3:}{4:\r\n:20:A\r\n"
            ":86:L1\r\nL2\r\nL3\rX\r\n:72:\r\n-}{5:}");

  // Any direction but "I" writes the output layout; values are not padded or checked.
  FinMessage output;
  output.direction = "i";
  output.header = {{"MessageType", "94"}, {"MessagePriority", "N"}, {"ReceiverAddress", "X"}};
  EXPECT_EQ(write_fin(output), "{1:}{2:O94N}{4:\r\n-}");
}

TEST(WriteFin, ReadingWhatItWroteGivesTheMessageBack) {
  const std::string text = lf_to_crlf(kBlock1 + kBlock2 +
                                "{3:{108:REF}}{4:\n:20:STMT1\n:25:12345\n:86:ONE\n\nTWO\n-}"
                                "{5:{CHK:0123456789AB}}");
  const FinMessage message = read_fin(text);
  EXPECT_TRUE(message.problems.empty());
  EXPECT_EQ(write_fin(message), text);
  EXPECT_EQ(read_fin(write_fin(message)), message);
}

TEST(SplitFinMessages, CutsTextIntoMessages) {
  const std::string first = lf_to_crlf(kBlock1 + kBlock2 + "{4:\n:20:A\n-}");
  const std::string second = lf_to_crlf(kBlock1 + kBlock2 + "{4:\n:20:B\n-}");
  EXPECT_EQ(split_fin_messages(first + "\r\n" + second), (std::vector<std::string_view>{first, second}));

  const std::string with_trailer = lf_to_crlf("xx{1:A}{4:\n:20:X\n-}\n{5:{CHK:1}}");
  EXPECT_EQ(split_fin_messages(with_trailer), std::vector<std::string_view>{with_trailer.substr(2)});

  const std::string unclosed = "junk{1:A}{4:\r\n:20:X";
  EXPECT_EQ(split_fin_messages(unclosed), std::vector<std::string_view>{unclosed.substr(4)});

  EXPECT_TRUE(split_fin_messages("{2:O940}{4:\r\n-}").empty());
  EXPECT_TRUE(split_fin_messages("").empty());
}

TEST(SplitFinMessages, AnEmptyOrFlatTrailerEndsAtItsOwnBrace) {
  // Finding the next "}}" would swallow the following message's header into this one.
  const std::string first = lf_to_crlf("{1:A}{4:\n:20:A\n-}{5:}");
  const std::string second = lf_to_crlf("{1:B}{3:{108:X}}{4:\n:20:B\n-}{5:{CHK:1}}");
  const std::string third = lf_to_crlf("{1:C}{4:\n:20:C\n-} {5:TRAILER}");
  EXPECT_EQ(split_fin_messages(first + second + "\n" + third),
            (std::vector<std::string_view>{first, second, third}));

  // A trailer that never closes stays with its message, for the reader to report.
  EXPECT_EQ(split_fin_messages("{1:A}{4:\r\n-}{5:{CHK:1}"),
            std::vector<std::string_view>{"{1:A}{4:\r\n-}{5:{CHK:1}"});
}

TEST(SplitFinMessages, DamageAfterAMessageStaysWithItAndIsReported) {
  const std::string first = lf_to_crlf(kBlock1 + kBlock2 + "{4:\n:20:A\n-}");
  const std::string second = lf_to_crlf(kBlock1 + kBlock2 + "{4:\n:20:B\n-}");
  const std::string stray = "unexpected text outside a block at character ";
  struct Case {
    std::string after;    // what follows the first message
    std::string kept;     // what of it the first message keeps
    std::string problem;  // what reading the first message reports, "" for nothing
    bool then_second;     // the second message follows
  };
  const Case cases[] = {
      {"{5:{CHK:DBD47FC506F", "{5:{CHK:DBD47FC506F", "block 5 is not closed", false},
      {"\r\n{5:{CHK:DBD47FC506F\r\n", "\r\n{5:{CHK:DBD47FC506F", "block 5 is not closed", true},
      {"\r\nstray words\r\n", "\r\nstray words", stray, true},
      {"{5:{CHK:0123456789AB}} and more", "{5:{CHK:0123456789AB}} and more", stray, true},
      {"{5:{CHK:0123456789AB}}}", "{5:{CHK:0123456789AB}}}", stray, false},
      // white space and line ends between messages are nobody's
      {" \r\n\t\r\n", "", "", true},
      {"{5:{CHK:0123456789AB}}\r\n", "{5:{CHK:0123456789AB}}", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.after));
    const std::string text = first + c.after + (c.then_second ? second + "\r\n" : "");
    const std::string kept = first + c.kept;
    std::vector<std::string_view> expected = {kept};
    if (c.then_second) expected.push_back(second);
    const std::vector<std::string_view> messages = split_fin_messages(text);
    EXPECT_EQ(messages, expected);
    if (messages.empty()) continue;
    const Problems problems = read_fin(messages[0]).problems;
    if (c.problem.empty()) {
      EXPECT_EQ(problems, Problems{});
    } else {
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_TRUE(problems[0].starts_with(c.problem)) << problems[0];
    }
  }
}

TEST(SplitFinMessages, ADashBraceInsideAFieldLineDoesNotEndTheMessage) {
  const std::string first = lf_to_crlf("{1:A}{4:\n:20:A-}B\n:86:X-}\n-}");
  const std::string second = lf_to_crlf("{1:B}{4:\n:20:B\n-}");
  const std::string both = first + second;
  EXPECT_EQ(split_fin_messages(both), (std::vector<std::string_view>{first, second}));
  for (const std::string_view message : split_fin_messages(both)) {
    EXPECT_TRUE(read_fin(message).problems.empty()) << message;
  }
  EXPECT_EQ(read_fin(split_fin_messages(both)[0]).fields,
            (Fields{{"20", "A-}B"}, {"86", "X-}"}}));

  // A line-start closer that belongs to the next message does not count for this one: the
  // first "-}" ends it, as the reader would.
  const std::string inline_only = "{1:A}{4::20:A-}";
  EXPECT_EQ(split_fin_messages(inline_only + second),
            (std::vector<std::string_view>{inline_only, second}));
}

TEST(SplitCrlfLines, CutsAtCrLfOnly) {
  EXPECT_EQ(split_crlf_lines("A\r\n\r\nB\r\n"), (std::vector<std::string_view>{"A", "", "B", ""}));
  EXPECT_EQ(split_crlf_lines("A\nB"), std::vector<std::string_view>{"A\nB"});
  EXPECT_EQ(split_crlf_lines(""), std::vector<std::string_view>{""});
  EXPECT_EQ(split_crlf_lines("\r\r\n"), (std::vector<std::string_view>{"\r", ""}));
}

TEST(FinMessageJson, WritesSixKeysAndLeavesOutEmptyProblems) {
  FinMessage message;
  message.header = {{"MessageType", "940"}};
  message.fields = {{"20", "A\r\nB"}};
  message.block5 = "";
  EXPECT_EQ(fin_message_to_value(message).dump(),
            "{\"block3\":null,\"block5\":\"\",\"direction\":\"O\",\"fields\":[{\"tag\":\"20\","
            "\"value\":\"A\\r\\nB\"}],\"header\":{\"MessageType\":\"940\"}}");

  const FinMessage read = read_fin("{3:X}{9:}");
  EXPECT_EQ(fin_message_to_value(read).dump(),
            "{\"block3\":\"X\",\"block5\":null,\"direction\":\"O\",\"fields\":[],\"header\":{},"
            "\"problems\":[\"unknown block 9\"]}");
}

}  // namespace
}  // namespace quorvane::standard
