#pragma once

#include <concepts>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace document_state {

// How a payload type turns into file text and back. Each payload specialises this template:
//
//   template <> struct FileFormat<MyPayload> {
//       using LoadError = ...;  // the payload's own load error
//       static std::expected<MyPayload, LoadError> load(std::string_view bytes,
//                                                       const std::filesystem::path& path);
//       static std::string store(const MyPayload& value);  // deterministic
//   };
//
// `bytes` are the file's raw contents (not necessarily valid UTF-8); `path` is the file they
// came from, for payloads that need it.
template <typename T>
struct FileFormat;

template <typename T>
concept HasFileFormat = requires(std::string_view bytes, const std::filesystem::path& path,
                                 const T& value) {
    typename FileFormat<T>::LoadError;
    {
        FileFormat<T>::load(bytes, path)
        } -> std::same_as<std::expected<T, typename FileFormat<T>::LoadError>>;
    { FileFormat<T>::store(value) } -> std::same_as<std::string>;
};

}  // namespace document_state
