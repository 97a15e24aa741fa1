#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

// Compile-time support for signal and slot signatures: a string literal that
// can be a template argument, the name each argument type has in a signature,
// and the check that a signature's arguments are the C++ parameter types.

// A string literal as a template argument: QSignal<"highlighted(int)", int>.
template <std::size_t N>
struct QFixedString {
    char text[N]{};
    consteval QFixedString(const char (&s)[N]) {  // NOLINT: implicit, so a literal can be written
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

// The name a type is spelled with in signatures. Types without one cannot be
// the argument of a slot or a signal; give a class its name in its header,
// after the class, with Q_DECLARE_METATYPE_NAME(ClassName). Pointers,
// references and const are spelled from it: "QWidget*", "const QString&".
template <class T>
struct QMetaTypeName;

#define Q_DECLARE_METATYPE_NAME(Type)                    \
    template <>                                          \
    struct QMetaTypeName<Type> {                         \
        static constexpr std::string_view value = #Type; \
    };

Q_DECLARE_METATYPE_NAME(int)
Q_DECLARE_METATYPE_NAME(bool)
Q_DECLARE_METATYPE_NAME(double)
template <>
struct QMetaTypeName<unsigned int> {
    static constexpr std::string_view value = "unsigned int";
};

class QObject;
class QString;
Q_DECLARE_METATYPE_NAME(QObject)
Q_DECLARE_METATYPE_NAME(QString)

namespace QMetaSignature {

constexpr bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
constexpr bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Text built at compile time. std::string is not usable in constant
// expressions with every compiler this builds with, so the compile-time
// checks spell into this fixed buffer; a signature longer than it does not
// fit (and fails its check).
struct Text {
    static constexpr std::size_t Capacity = 240;
    char chars[Capacity]{};
    std::size_t length = 0;
    bool overflow = false;

    constexpr bool empty() const { return length == 0; }
    constexpr char back() const { return chars[length - 1]; }
    constexpr void push_back(char c) {
        if (length < Capacity)
            chars[length++] = c;
        else
            overflow = true;
    }
    constexpr Text& operator+=(std::string_view more) {
        for (char c : more) push_back(c);
        return *this;
    }
    constexpr Text& operator+=(const Text& more) { return *this += more.view(); }
    constexpr std::string_view view() const { return {chars, length}; }
};

// Removes white space that carries no meaning: "f( QWidget * )" and
// "f(QWidget*)" become the same; a blank stays only between two words
// ("const QString&", "unsigned int"). Out is std::string at run time and
// Text at compile time.
template <class Out>
constexpr void normalizeInto(std::string_view signature, Out& out) {
    const std::size_t n = signature.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = signature[i];
        if (!isSpace(c)) {
            out.push_back(c);
            continue;
        }
        std::size_t j = i;
        while (j < n && isSpace(signature[j])) ++j;
        if (!out.empty() && j < n && isWordChar(out.back()) && isWordChar(signature[j]))
            out.push_back(' ');
        i = j - 1;
    }
}

inline std::string normalize(std::string_view signature) {
    std::string out;
    normalizeInto(signature, out);
    return out;
}

// "name(args)" with a name made of word characters and one pair of
// parentheses at the end.
constexpr bool wellFormed(std::string_view normalised) {
    const auto open = normalised.find('(');
    if (open == 0 || open == std::string_view::npos) return false;
    for (std::size_t i = 0; i < open; ++i)
        if (!isWordChar(normalised[i])) return false;
    return normalised.back() == ')' &&
           normalised.find_first_of("()", open + 1) == normalised.size() - 1;
}

// The spelling of one parameter type in a normalised signature.
template <class T>
constexpr Text spell() {
    Text out;
    if constexpr (std::is_lvalue_reference_v<T>) {
        using U = std::remove_reference_t<T>;
        if constexpr (std::is_const_v<U>) {
            out += "const ";
            out += spell<std::remove_const_t<U>>();
        } else {
            out += spell<U>();
        }
        out += "&";
    } else if constexpr (std::is_pointer_v<T>) {
        using U = std::remove_pointer_t<T>;
        if constexpr (std::is_const_v<U>) {
            out += "const ";
            out += spell<std::remove_const_t<U>>();
        } else {
            out += spell<U>();
        }
        out += "*";
    } else {
        static_assert(
            requires { QMetaTypeName<T>::value; },
            "this type has no name for signatures: declare one with "
            "Q_DECLARE_METATYPE_NAME(Type) after the type's definition");
        out += QMetaTypeName<T>::value;
    }
    return out;
}

template <class... Args>
constexpr Text spellArguments() {
    Text out;
    ((out += (out.empty() ? "" : ","), out += spell<Args>()), ...);
    return out;
}

// True when the signature is well formed and its argument list names exactly
// Args, in order.
template <class... Args>
consteval bool fits(std::string_view signature) {
    Text n;
    normalizeInto(signature, n);
    const Text args = spellArguments<Args...>();
    if (n.overflow || args.overflow || !wellFormed(n.view())) return false;
    const std::string_view text = n.view();
    const auto open = text.find('(');
    return text.substr(open + 1, text.size() - open - 2) == args.view();
}

// The normalised signature as a fixed-size, NUL-terminated array.
template <QFixedString Signature>
consteval auto normalizedArray() {
    std::array<char, sizeof(Signature.text)> out{};
    Text n;
    normalizeInto(Signature.view(), n);
    for (std::size_t i = 0; i < n.length && i < out.size(); ++i) out[i] = n.chars[i];
    return out;
}

// True when a member function with the parameters in Params (a std::tuple)
// can be connected to a signal with the arguments Args: it takes nothing, or
// the signal's one argument as the same type (by value or const reference),
// or, for a pointer, a pointer to a base class of what the signal points at.
template <class Params, class... Args>
consteval bool memberTakes() {
    if constexpr (std::tuple_size_v<Params> == 0) {
        return true;
    } else if constexpr (std::tuple_size_v<Params> == 1 && sizeof...(Args) == 1) {
        using Param = std::tuple_element_t<0, Params>;
        using Value = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<Args...>>>;
        using Taken = std::remove_cvref_t<Param>;
        if constexpr (std::is_lvalue_reference_v<Param> &&
                      !std::is_const_v<std::remove_reference_t<Param>>)
            return false;  // the slot could change the signal's value
        else if constexpr (std::is_pointer_v<Value> && std::is_pointer_v<Taken>)
            return std::is_convertible_v<Value, Taken>;
        else
            return std::is_same_v<Value, Taken>;
    } else {
        return false;
    }
}

}  // namespace QMetaSignature

// A signal with its argument types, checked against its signature string when
// it is declared:
//
//   constexpr QSignal<"highlighted(int)", int> highlightedSignal;
//
// The class lists it in its meta-object with QMetaObject::signal() and emits
// it with QObject::emitSignal(highlightedSignal, index), which takes a value
// of the argument's type and nothing else.
template <QFixedString Signature, class... Args>
struct QSignal {
    static_assert(sizeof...(Args) <= 1, "a signal carries at most one argument");
    static_assert(QMetaSignature::fits<Args...>(Signature.view()),
                  "signal signature disagrees with the signal's argument types: the signature must "
                  "be \"name(type)\" with the type spelled as declared, e.g. "
                  "QSignal<\"picked(const QString&)\", const QString&>");
    static constexpr std::array normalised = QMetaSignature::normalizedArray<Signature>();
    static constexpr const char* signature() { return normalised.data(); }
};
