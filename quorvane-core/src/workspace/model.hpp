// The workspace records: environments with their users and accounts, account histories, message
// templates, parameters and settings, as plain structs. Each record's JSON keys, required keys and
// write omissions are declared once here, in its `RecordSpec`, from which both JSON forms (the
// sorted value form and the pretty workspace file) are read and written.
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "standard/field_values.hpp"
#include "standard/types.hpp"
#include "support/decimal.hpp"

namespace quorvane::workspace {

using standard::DataField;
using standard::FieldMap;
using standard::MessageType;
using standard::Tag;
using support::Decimal;

struct Account {
  std::string bic;
  std::string number;
  std::string currency;
  std::string history;  // name of the AccountHistory the account's messages come from
  // Ids of the history's entries already generated for this account, each once, in first-written
  // order.
  std::vector<std::uint64_t> used;

  bool operator==(const Account&) const = default;
};

struct User {
  std::string name;
  std::vector<Account> accounts;

  bool operator==(const User&) const = default;
};

struct Environment {
  std::string name;
  std::string receiver_bic;  // empty when none is set
  std::vector<User> users;

  bool operator==(const Environment&) const = default;
};

// One entry of a history; it produces one message of type `mt`. The history records take the
// type of an entry's field map as a parameter so that a reader that needs only a few entries'
// maps can keep the others unread, with the same keys; the workspace itself holds FieldMap.
template <class Fields>
struct BasicTransaction {
  std::uint64_t id = 0;
  MessageType mt = MessageType::MT900;
  std::string template_name;  // JSON key "template"
  bool initial = false;
  Decimal amount;                    // MT900 / MT910
  std::vector<std::uint64_t> items;  // statement entries: ids of the reported MT900/MT910 entries
  Decimal ledger_adjustment;         // MT940 / MT950
  Decimal uncleared;                 // MT940 / MT950
  std::vector<Decimal> forward;      // MT940: offsets to the closing ledger balance
  Fields fields;

  // Decimals compare by value, so 1.5 equals 1.50 here; use `identical` on the members to tell
  // scales apart.
  bool operator==(const BasicTransaction&) const = default;
};
using Transaction = BasicTransaction<FieldMap>;

template <class Fields>
struct BasicHistoryDay {
  std::chrono::year_month_day date{};
  std::vector<BasicTransaction<Fields>> transactions;

  bool operator==(const BasicHistoryDay&) const = default;
};
using HistoryDay = BasicHistoryDay<FieldMap>;

template <class Fields>
struct BasicAccountHistory {
  std::string name;
  std::string description;
  std::vector<BasicHistoryDay<Fields>> days;  // stored order; consumers stable-sort by date

  bool operator==(const BasicAccountHistory&) const = default;
};
using AccountHistory = BasicAccountHistory<FieldMap>;

struct MessageTemplate {
  std::string name;
  MessageType mt = MessageType::MT900;
  std::string description;
  std::vector<Tag> tags;  // block-4 order; a repeated field stands once per occurrence

  bool operator==(const MessageTemplate&) const = default;
};

// What a file or list parameter does when its values run out (declared in name order).
enum class OnEnd : std::uint8_t { Repeat, Stop, ContinueWithLast };

struct FileParameter {
  std::string path;
  std::string column;
  OnEnd on_end = OnEnd::Repeat;

  bool operator==(const FileParameter&) const = default;
};

struct NumberParameter {
  std::int64_t start = 0;
  std::int64_t increment = 0;
  std::uint8_t pad = 0;  // width to zero-fill to; 0: no filling

  bool operator==(const NumberParameter&) const = default;
};

struct DateParameter {
  std::chrono::year_month_day start{};
  std::int64_t increment = 0;  // days
  std::string format;          // date pattern; empty means yyMMdd

  bool operator==(const DateParameter&) const = default;
};

struct ListParameter {
  std::vector<std::string> values;
  OnEnd on_end = OnEnd::Repeat;

  bool operator==(const ListParameter&) const = default;
};

// The kinds in their declared order: "file", "number", "date", "list".
using ParameterKind = std::variant<FileParameter, NumberParameter, DateParameter, ListParameter>;

struct Parameter {
  std::string name;
  ParameterKind kind;

  bool operator==(const Parameter&) const = default;
};

struct Settings {
  std::string output_folder;  // empty or white space: the default output folder
  std::uint32_t statement_start = 1;
  std::uint64_t seed = 2012;
  bool trailer = false;
  bool pad_sequence = false;

  bool operator==(const Settings&) const = default;
};

template <class Fields>
struct BasicWorkspace {
  std::uint32_t format = 1;  // carried through unchanged, never checked
  std::vector<Environment> environments;
  std::vector<BasicAccountHistory<Fields>> histories;
  std::vector<MessageTemplate> templates;
  std::vector<Parameter> parameters;
  Settings settings;

  bool operator==(const BasicWorkspace&) const = default;
};
using Workspace = BasicWorkspace<FieldMap>;

// "BIC/number", the key by which selections and generated messages name an account.
std::string account_key(const Account& account);

// ---------------------------------------------------------------------------------------------
// Record declarations. A record is read from an object (keys exact, unknown keys skipped, the
// first missing required key reported in declared order) or from an array of its values in
// declared order. Absent optional keys keep the value of a default-constructed record, so the
// struct's member initialisers above are the reading defaults.

enum class Presence : std::uint8_t { Required, Optional };
// Always: written whatever the value. WhenSet: left out when empty (text, list), zero (decimal)
// or false (boolean).
enum class Written : std::uint8_t { Always, WhenSet };

template <class Record, class T>
struct FieldSpec {
  std::string_view key;
  T Record::*member;
  Presence presence = Presence::Optional;
  Written written = Written::Always;
};

// Specialised once per record with `name` ("Environment" ...) and `fields`, a tuple of FieldSpec
// in declared order. Other modules may declare their own records the same way.
template <class Record>
struct RecordSpec;

template <class Record>
concept DeclaredRecord = requires {
  { RecordSpec<Record>::name } -> std::convertible_to<std::string_view>;
  RecordSpec<Record>::fields;
};

namespace spec_detail {
inline constexpr Presence kRequired = Presence::Required;
inline constexpr Presence kOptional = Presence::Optional;
inline constexpr Written kAlways = Written::Always;
inline constexpr Written kWhenSet = Written::WhenSet;
}  // namespace spec_detail

template <>
struct RecordSpec<DataField> {
  static constexpr std::string_view name = "DataField";
  static constexpr auto fields = std::tuple{
      FieldSpec<DataField, std::string>{"text", &DataField::text, spec_detail::kOptional,
                                        spec_detail::kWhenSet},
      FieldSpec<DataField, std::string>{"expr", &DataField::expr, spec_detail::kOptional,
                                        spec_detail::kWhenSet}};
};

template <>
struct RecordSpec<Account> {
  static constexpr std::string_view name = "Account";
  static constexpr auto fields = std::tuple{
      FieldSpec<Account, std::string>{"bic", &Account::bic, spec_detail::kRequired},
      FieldSpec<Account, std::string>{"number", &Account::number, spec_detail::kRequired},
      FieldSpec<Account, std::string>{"currency", &Account::currency, spec_detail::kRequired},
      FieldSpec<Account, std::string>{"history", &Account::history, spec_detail::kRequired},
      FieldSpec<Account, std::vector<std::uint64_t>>{"used", &Account::used,
                                                     spec_detail::kOptional,
                                                     spec_detail::kWhenSet}};
};

template <>
struct RecordSpec<User> {
  static constexpr std::string_view name = "User";
  static constexpr auto fields = std::tuple{
      FieldSpec<User, std::string>{"name", &User::name, spec_detail::kRequired},
      FieldSpec<User, std::vector<Account>>{"accounts", &User::accounts}};
};

template <>
struct RecordSpec<Environment> {
  static constexpr std::string_view name = "Environment";
  static constexpr auto fields = std::tuple{
      FieldSpec<Environment, std::string>{"name", &Environment::name, spec_detail::kRequired},
      FieldSpec<Environment, std::string>{"receiverBic", &Environment::receiver_bic,
                                          spec_detail::kOptional, spec_detail::kWhenSet},
      FieldSpec<Environment, std::vector<User>>{"users", &Environment::users}};
};

template <class Fields>
struct RecordSpec<BasicTransaction<Fields>> {
  using T = BasicTransaction<Fields>;
  static constexpr std::string_view name = "Transaction";
  static constexpr auto fields = std::tuple{
      FieldSpec<T, std::uint64_t>{"id", &T::id, spec_detail::kRequired},
      FieldSpec<T, MessageType>{"mt", &T::mt, spec_detail::kRequired},
      FieldSpec<T, std::string>{"template", &T::template_name, spec_detail::kRequired},
      FieldSpec<T, bool>{"initial", &T::initial, spec_detail::kOptional, spec_detail::kWhenSet},
      FieldSpec<T, Decimal>{"amount", &T::amount, spec_detail::kOptional, spec_detail::kWhenSet},
      FieldSpec<T, std::vector<std::uint64_t>>{"items", &T::items, spec_detail::kOptional,
                                               spec_detail::kWhenSet},
      FieldSpec<T, Decimal>{"ledgerAdjustment", &T::ledger_adjustment, spec_detail::kOptional,
                            spec_detail::kWhenSet},
      FieldSpec<T, Decimal>{"uncleared", &T::uncleared, spec_detail::kOptional,
                            spec_detail::kWhenSet},
      FieldSpec<T, std::vector<Decimal>>{"forward", &T::forward, spec_detail::kOptional,
                                         spec_detail::kWhenSet},
      FieldSpec<T, Fields>{"fields", &T::fields}};
};

template <class Fields>
struct RecordSpec<BasicHistoryDay<Fields>> {
  using D = BasicHistoryDay<Fields>;
  static constexpr std::string_view name = "HistoryDay";
  static constexpr auto fields = std::tuple{
      FieldSpec<D, std::chrono::year_month_day>{"date", &D::date, spec_detail::kRequired},
      FieldSpec<D, std::vector<BasicTransaction<Fields>>>{"transactions", &D::transactions}};
};

template <class Fields>
struct RecordSpec<BasicAccountHistory<Fields>> {
  using H = BasicAccountHistory<Fields>;
  static constexpr std::string_view name = "AccountHistory";
  static constexpr auto fields = std::tuple{
      FieldSpec<H, std::string>{"name", &H::name, spec_detail::kRequired},
      FieldSpec<H, std::string>{"description", &H::description, spec_detail::kOptional,
                                spec_detail::kWhenSet},
      FieldSpec<H, std::vector<BasicHistoryDay<Fields>>>{"days", &H::days}};
};

template <>
struct RecordSpec<MessageTemplate> {
  static constexpr std::string_view name = "MessageTemplate";
  static constexpr auto fields = std::tuple{
      FieldSpec<MessageTemplate, std::string>{"name", &MessageTemplate::name,
                                              spec_detail::kRequired},
      FieldSpec<MessageTemplate, MessageType>{"mt", &MessageTemplate::mt, spec_detail::kRequired},
      FieldSpec<MessageTemplate, std::string>{"description", &MessageTemplate::description,
                                              spec_detail::kOptional, spec_detail::kWhenSet},
      FieldSpec<MessageTemplate, std::vector<Tag>>{"tags", &MessageTemplate::tags,
                                                   spec_detail::kRequired}};
};

template <>
struct RecordSpec<Settings> {
  static constexpr std::string_view name = "Settings";
  static constexpr auto fields = std::tuple{
      FieldSpec<Settings, std::string>{"outputFolder", &Settings::output_folder},
      FieldSpec<Settings, std::uint32_t>{"statementStart", &Settings::statement_start},
      FieldSpec<Settings, std::uint64_t>{"seed", &Settings::seed},
      FieldSpec<Settings, bool>{"trailer", &Settings::trailer},
      FieldSpec<Settings, bool>{"padSequence", &Settings::pad_sequence}};
};

template <class Fields>
struct RecordSpec<BasicWorkspace<Fields>> {
  using W = BasicWorkspace<Fields>;
  static constexpr std::string_view name = "Workspace";
  static constexpr auto fields = std::tuple{
      FieldSpec<W, std::uint32_t>{"format", &W::format},
      FieldSpec<W, std::vector<Environment>>{"environments", &W::environments},
      FieldSpec<W, std::vector<BasicAccountHistory<Fields>>>{"histories", &W::histories},
      FieldSpec<W, std::vector<MessageTemplate>>{"templates", &W::templates},
      FieldSpec<W, std::vector<Parameter>>{"parameters", &W::parameters},
      FieldSpec<W, Settings>{"settings", &W::settings}};
};

// A Parameter is one flat object: `name`, `type` (the kind's name) and the keys of its kind, so
// it has its own reader and writers (parameters.hpp) and no array form. The keys of each kind are
// declared here like a record's.
template <>
struct RecordSpec<FileParameter> {
  static constexpr std::string_view name = "FileParameter";
  static constexpr auto fields = std::tuple{
      FieldSpec<FileParameter, std::string>{"path", &FileParameter::path, spec_detail::kRequired},
      FieldSpec<FileParameter, std::string>{"column", &FileParameter::column,
                                            spec_detail::kRequired},
      FieldSpec<FileParameter, OnEnd>{"onEnd", &FileParameter::on_end, spec_detail::kRequired}};
};

template <>
struct RecordSpec<NumberParameter> {
  static constexpr std::string_view name = "NumberParameter";
  static constexpr auto fields = std::tuple{
      FieldSpec<NumberParameter, std::int64_t>{"start", &NumberParameter::start,
                                               spec_detail::kRequired},
      FieldSpec<NumberParameter, std::int64_t>{"increment", &NumberParameter::increment,
                                               spec_detail::kRequired},
      FieldSpec<NumberParameter, std::uint8_t>{"pad", &NumberParameter::pad}};
};

template <>
struct RecordSpec<DateParameter> {
  static constexpr std::string_view name = "DateParameter";
  static constexpr auto fields = std::tuple{
      FieldSpec<DateParameter, std::chrono::year_month_day>{"start", &DateParameter::start,
                                                            spec_detail::kRequired},
      FieldSpec<DateParameter, std::int64_t>{"increment", &DateParameter::increment,
                                             spec_detail::kRequired},
      FieldSpec<DateParameter, std::string>{"format", &DateParameter::format,
                                            spec_detail::kRequired}};
};

template <>
struct RecordSpec<ListParameter> {
  static constexpr std::string_view name = "ListParameter";
  static constexpr auto fields = std::tuple{
      FieldSpec<ListParameter, std::vector<std::string>>{"values", &ListParameter::values,
                                                         spec_detail::kRequired},
      FieldSpec<ListParameter, OnEnd>{"onEnd", &ListParameter::on_end, spec_detail::kRequired}};
};

inline constexpr std::string_view kParameterKindNames[] = {"file", "number", "date", "list"};
inline constexpr std::string_view kOnEndNames[] = {"repeat", "stop", "continueWithLast"};

std::string_view parameter_kind_name(const ParameterKind& kind);
std::string_view on_end_name(OnEnd on_end);

}  // namespace quorvane::workspace
