// Plain records with their fields declared once, for the JSON and XML
// conversions (Json.h, Xml.h). Right after the struct, at namespace scope and
// in the struct's own namespace, write
//
//   struct CommonData { std::string userName; int32_t userCurrentLevel = 0; int32_t userScore = 0; };
//   S3D_RECORD(CommonData, userName, userCurrentLevel, userScore)
//
// The record's name is the type's name without namespaces ("CommonData");
// its fields keep the declared order and their names. Field types: bool,
// std::string, signed integers up to 64 bits (int32_t, int64_t), float,
// double, enums (as their underlying integer), other records, and
// std::vector of any of these.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace s3d::records {

template <class Owner, class Member>
struct Field {
  std::string_view name;
  Member Owner::*pointer;
};

template <class Owner, class... Members>
struct RecordInfo {
  std::string_view name;
  std::tuple<Field<Owner, Members>...> fields;
};

template <class Owner, class... Members>
constexpr RecordInfo<Owner, Members...> makeRecordInfo(std::string_view qualifiedName,
                                                       Field<Owner, Members>... fields) {
  // "game::CommonData" names the record "CommonData".
  std::size_t cut = qualifiedName.rfind("::");
  std::string_view name = cut == std::string_view::npos ? qualifiedName : qualifiedName.substr(cut + 2);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  return {name, std::tuple<Field<Owner, Members>...>(fields...)};
}

// True for types declared with S3D_RECORD (found through the struct's
// namespace by argument-dependent lookup).
template <class T>
concept Record = requires { s3dRecordInfo(static_cast<const T*>(nullptr)); };

template <Record T>
constexpr auto recordInfo() {
  return s3dRecordInfo(static_cast<const T*>(nullptr));
}

template <Record T>
constexpr std::string_view recordName() {
  return recordInfo<T>().name;
}

template <Record T>
constexpr std::size_t fieldCount() {
  return std::tuple_size_v<decltype(recordInfo<T>().fields)>;
}

// Calls f(name, member) for every field in declared order; member is a
// reference into the record (const when the record is).
template <Record T, class F>
constexpr void forEachField(T& record, F&& f) {
  std::apply([&](const auto&... field) { (f(field.name, record.*(field.pointer)), ...); },
             recordInfo<std::remove_const_t<T>>().fields);
}

// Calls f(member) for the field of that name; false when there is none.
template <Record T, class F>
constexpr bool visitField(T& record, std::string_view name, F&& f) {
  bool found = false;
  std::apply(
      [&](const auto&... field) {
        ((!found && field.name == name ? (f(record.*(field.pointer)), found = true) : false), ...);
      },
      recordInfo<std::remove_const_t<T>>().fields);
  return found;
}

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
inline constexpr bool isVector = IsVector<T>::value;

// Integer types written as plain decimals: signed, bool and characters excluded.
template <class T>
inline constexpr bool isRecordInteger = std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, char> &&
                                        !std::is_same_v<T, wchar_t> && sizeof(T) <= 8;

template <class>
inline constexpr bool unsupportedField = false;

}  // namespace s3d::records

// ---- the macro's machinery: a FOR_EACH over up to 256 field names --------

#define S3D_RECORD_PARENS ()
#define S3D_RECORD_EXPAND(...) S3D_RECORD_EXPAND4(S3D_RECORD_EXPAND4(S3D_RECORD_EXPAND4(S3D_RECORD_EXPAND4(__VA_ARGS__))))
#define S3D_RECORD_EXPAND4(...) S3D_RECORD_EXPAND3(S3D_RECORD_EXPAND3(S3D_RECORD_EXPAND3(S3D_RECORD_EXPAND3(__VA_ARGS__))))
#define S3D_RECORD_EXPAND3(...) S3D_RECORD_EXPAND2(S3D_RECORD_EXPAND2(S3D_RECORD_EXPAND2(S3D_RECORD_EXPAND2(__VA_ARGS__))))
#define S3D_RECORD_EXPAND2(...) S3D_RECORD_EXPAND1(S3D_RECORD_EXPAND1(S3D_RECORD_EXPAND1(S3D_RECORD_EXPAND1(__VA_ARGS__))))
#define S3D_RECORD_EXPAND1(...) __VA_ARGS__
#define S3D_RECORD_FOR_EACH(Type, ...) __VA_OPT__(S3D_RECORD_EXPAND(S3D_RECORD_FOR_EACH_STEP(Type, __VA_ARGS__)))
#define S3D_RECORD_FOR_EACH_STEP(Type, member, ...) \
  , ::s3d::records::Field<Type, decltype(Type::member)>{#member, &Type::member} \
  __VA_OPT__(S3D_RECORD_FOR_EACH_AGAIN S3D_RECORD_PARENS(Type, __VA_ARGS__))
#define S3D_RECORD_FOR_EACH_AGAIN() S3D_RECORD_FOR_EACH_STEP

// Declares Type's record name and fields. Use at namespace scope, in the
// namespace that holds Type, after Type is complete. An overload of
// s3dRecordInfo taking const Type* is what the conversions look up.
#define S3D_RECORD(Type, ...)                                                      \
  [[maybe_unused]] constexpr auto s3dRecordInfo(const Type*) {                     \
    return ::s3d::records::makeRecordInfo<Type>(#Type S3D_RECORD_FOR_EACH(Type, __VA_ARGS__)); \
  }
