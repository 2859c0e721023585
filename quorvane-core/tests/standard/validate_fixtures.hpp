// Message fixtures shared by the validation and network-rule suites: a valid output header,
// field lists of one clean message per type, and short builders for expected findings.
#pragma once

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "standard/fin.hpp"
#include "standard/issues.hpp"

namespace quorvane::standard {

inline void PrintTo(const Issue& issue, std::ostream* out) {
  *out << "{" << severity_name(issue.severity) << ", "
       << (issue.field ? std::to_string(*issue.field) : std::string("-")) << ", \"" << issue.tag
       << "\", \"" << issue.component << "\", \"" << issue.code << "\", \"" << issue.message
       << "\"}";
}

namespace fixtures {

// A finding at field `position` (-1: none).
inline Issue err(int position, std::string tag, std::string component, std::string code,
                 std::string message) {
  return {Severity::Error,
          position < 0 ? std::nullopt : std::optional<std::uint64_t>(position),
          std::move(tag), std::move(component), std::move(code), std::move(message)};
}
inline Issue warn(int position, std::string tag, std::string component, std::string code,
                  std::string message) {
  Issue issue = err(position, std::move(tag), std::move(component), std::move(code),
                    std::move(message));
  issue.severity = Severity::Warning;
  return issue;
}

// An output message of the given type number with a header that passes every check.
inline FinMessage output_message(std::string type, std::vector<FinField> fields) {
  FinMessage message;
  message.header = {
      {"ApplicationId", "F"},          {"ServiceId", "01"},
      {"LogicalTerminal", "BANKBEBBAXXX"}, {"SessionNumber", "0000"},
      {"SequenceNumber", "000000"},    {"MessageType", std::move(type)},
      {"SenderInputTime", "1200"},     {"MIRDate", "250314"},
      {"MIRLogicalTerminal", "BANKDEFFAXXX"}, {"MIRSessionNumber", "0000"},
      {"MIRSequenceNumber", "000000"}, {"ReceiverOutputDate", "250314"},
      {"ReceiverOutputTime", "1200"},  {"MessagePriority", "N"}};
  message.fields = std::move(fields);
  return message;
}

// Block-4 fields of one clean message per type.
inline std::vector<FinField> mt900_fields() {
  return {{"20", "C11126A1378"},           {"21", "5482ABC"},
          {"25", "9-9876543"},             {"13D", "2503141200+0100"},
          {"32A", "250314USD233,35"},      {"52A", "/D/12345678\r\nBANKDEFF"},
          {"72", "/ACC/TEST MESSAGE\r\n//CONTINUED"}};
}

inline std::vector<FinField> mt910_fields() {
  return {{"20", "C11126A1379"},      {"21", "5482ABD"},
          {"25", "9-9876543"},        {"32A", "250314EUR1500,00"},
          {"50K", "/12345678\r\nJOHN DOE"}, {"56A", "BANKGB2L"}};
}

// Opening 1000.00, a debit of 250.00 and a reversed debit of 50.00, closing 800.00.
inline std::vector<FinField> mt940_fields() {
  return {{"20", "STMT0001"},
          {"25", "12345678"},
          {"28C", "00001/001"},
          {"60F", "C250313EUR1000,00"},
          {"61", "2503140314D250,00NTRFREF1//BANKREF1"},
          {"86", "PAYMENT ONE"},
          {"61", "2503140314RD50,00NMSCREF2"},
          {"86", "REVERSAL"},
          {"62F", "C250314EUR800,00"},
          {"64", "C250314EUR800,00"}};
}

// Floor limits D 100.00 and C 200.00, one debit of 250.00, one credit of 300.00.
inline std::vector<FinField> mt942_fields() {
  return {{"20", "INTERIM01"},
          {"21", "NONREF"},
          {"25", "12345678"},
          {"28C", "5/1"},
          {"34F", "EURD100,00"},
          {"34F", "EURC200,00"},
          {"13D", "2503141200+0100"},
          {"61", "2503140314D250,00NTRFREF1"},
          {"86", "PAYMENT"},
          {"61", "2503140314C300,00NTRFREF2"},
          {"90D", "1EUR250,00"},
          {"90C", "1EUR300,00"},
          {"86", "SUMMARY"}};
}

inline std::vector<FinField> mt950_fields() {
  return {{"20", "STMT0002"},
          {"25", "12345678"},
          {"28C", "7/1"},
          {"60M", "D250313GBP10,00"},
          {"61", "2503140314C110,50NTRFREF1"},
          {"61", "2503140314D0,50NCHGREF2//CHARGES"},
          {"62M", "C250314GBP100,00"},
          {"64", "C250314GBP100,00"}};
}

inline std::string read_data_file(std::string_view name) {
  std::ifstream in(std::string(QUORVANE_TEST_DATA_DIR) + "/" + std::string(name),
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace fixtures
}  // namespace quorvane::standard
