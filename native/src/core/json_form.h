#pragma once
// The two textual forms of the data files: pretty (the files themselves) and
// compact (the replies that carry a record to the pages).
namespace wempo {
enum class JsonForm { Pretty, Compact };
}
