// The built-in sample messages of the message library: 68 FIN output messages of the five
// types, each under a name that says what it shows ("0004_900_basic+52A_ShortBIC"), for users
// to open in the editor, validate or convert. All of them pass validation without errors.
#pragma once

#include <span>
#include <string_view>

namespace quorvane::api {

struct SampleMessage {
  std::string_view name;
  std::string_view text;  // CR LF line ends, no line end after the closing "-}"
};

// The samples in library order.
std::span<const SampleMessage> sample_messages();

}  // namespace quorvane::api
