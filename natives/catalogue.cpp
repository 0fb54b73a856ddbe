#include "natives/catalogue.h"

#include "config/config_file.h"
#include "natives/text.h"

namespace corvantide {

NativeNameTable names;
NativeSignatureTable signatures;

ParamType classifyParamType(std::string_view lowerWord) {
  struct Keyword {
    std::string_view word;
    ParamType type;
  };
  static constexpr Keyword keywords[] = {
      {"int", ParamType::INT},     {"entity", ParamType::ENTITY}, {"bool", ParamType::BOOL},
      {"float", ParamType::FLOAT}, {"const", ParamType::CHAR},    {"hash", ParamType::HASH},
      {"ped", ParamType::PED},     {"player", ParamType::PLAYER}, {"vehicle", ParamType::VEHICLE},
  };
  for (const auto& keyword : keywords)
    if (keyword.word == lowerWord) return keyword.type;
  return ParamType::INT;
}

ParamType paramTypeOf(std::string_view declaration) {
  const auto word = declaration.substr(0, declaration.find(' '));
  char lower[8];  // longest keyword is 7 letters; longer words are no keyword
  if (word.size() > sizeof lower) return ParamType::INT;
  for (std::size_t i = 0; i < word.size(); ++i) lower[i] = asciiLower(word[i]);
  return classifyParamType(std::string_view(lower, word.size()));
}

void readParamList(std::string_view paramText, std::vector<ParamType>& params) {
  forEachParamDeclaration(
      paramText, [&](std::string_view declaration) { params.push_back(paramTypeOf(declaration)); });
}

HashText readHashText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // "0x" is a prefix only when a hex digit follows; otherwise the "0" is the number.
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      hexDigitValue(text[i + 2]) >= 0)
    i += 2;
  HashText result;
  const auto digitsStart = i;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    const int digit = hexDigitValue(text[i]);
    if (digit < 0) break;
    if (result.value >> 60) overflow = true;
    result.value = (result.value << 4) | static_cast<unsigned>(digit);
  }
  if (i == digitsStart) return {0, HashTextStatus::noDigits};
  if (overflow) return {0, HashTextStatus::outOfRange};
  if (negative) result.value = 0 - result.value;
  result.status = HashTextStatus::ok;
  return result;
}

CatalogueLine parseCatalogueLine(std::string_view line) {
  CatalogueLine result;
  line = trimBlanks(line);
  if (line.empty()) return result;
  if (line.front() == '[') {
    result.kind = CatalogueLineKind::header;
    return result;
  }
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) {
    result.kind = CatalogueLineKind::noEquals;
    return result;
  }
  const auto declaration = trimBlanks(line.substr(0, equals));
  result.hashText = trimBlanks(line.substr(equals + 1));
  if (declaration.empty()) {
    result.kind = CatalogueLineKind::emptyDeclaration;
    return result;
  }
  const auto open = declaration.find('(');
  const auto close = declaration.find(')');
  if (open == std::string_view::npos || close == std::string_view::npos) {
    result.kind = CatalogueLineKind::noParentheses;
    return result;
  }
  result.name = trimBlanks(declaration.substr(0, open));
  // A ")" before the "(" does not end the parameter text; it then runs to the end.
  result.paramText =
      close > open ? declaration.substr(open + 1, close - open - 1) : declaration.substr(open + 1);
  result.hash = readHashText(result.hashText);
  result.kind = result.hash.status == HashTextStatus::ok ? CatalogueLineKind::entry
                                                         : CatalogueLineKind::badHash;
  return result;
}

void readNativeCatalogue(std::string_view fileText) {
  forEachLine(fileText, [](std::string_view line) {
    const auto entry = parseCatalogueLine(line);
    if (entry.kind != CatalogueLineKind::entry) return;  // a bad hash skips just this line
    const auto hash = entry.hash.value;
    if (auto found = names.find(entry.name); found != names.end())
      found->second = hash;
    else
      names.emplace(entry.name, hash);
    auto& signature = signatures[hash];  // a hash defined again is replaced whole
    signature.hash = hash;
    signature.params.clear();
    readParamList(entry.paramText, signature.params);
  });
}

void readNativeCatalogue() {
  if (const auto text = readConfigFile(configPath)) readNativeCatalogue(*text);
}

}  // namespace corvantide
