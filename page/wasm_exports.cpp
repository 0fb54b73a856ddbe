// The page's WebAssembly module: what page/bridge.js calls. Texts cross as UTF-8 bytes in the
// module's memory: the bridge asks for a buffer (corvantide_alloc), writes the file's bytes there,
// calls an answer, and reads the answer's bytes at the address and size the answer gives (valid
// until the next answer).
//
// The C++ library here has no exceptions, so memory that runs out cannot be caught: the new
// handler notes it and stops the module (a trap the bridge catches). The bridge then asks
// corvantide_out_of_memory, starts a fresh module and gives the page the out-of-memory answer,
// so the page is never left waiting on a module that stopped.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "page/api.h"

namespace {

std::string answer;
std::uint32_t answerView[2] = {0, 0};
bool memoryRanOut = false;

[[noreturn]] void outOfMemory() {
  memoryRanOut = true;
  __builtin_trap();
}

std::uint32_t give(std::string text) {
  answer = std::move(text);
  answerView[0] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(answer.data()));
  answerView[1] = static_cast<std::uint32_t>(answer.size());
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(answerView));
}

// Lets go of the last answer before a new one is made, so two never hold memory together.
void forgetAnswer() {
  answer = std::string();
  answerView[0] = answerView[1] = 0;
}

std::string_view textAt(std::uint32_t address, std::uint32_t size) {
  return {reinterpret_cast<const char*>(static_cast<std::uintptr_t>(address)), size};
}

}  // namespace

extern "C" {

// The module's start (a reactor's constructors run before it, through _initialize).
__attribute__((export_name("corvantide_start"))) void corvantideStart() {
  std::set_new_handler(outOfMemory);
}

// A buffer of `size` bytes for the bridge to write into, or 0 when there is no memory for it.
__attribute__((export_name("corvantide_alloc"))) std::uint32_t corvantideAlloc(std::uint32_t size) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(std::malloc(size ? size : 1)));
}

__attribute__((export_name("corvantide_free"))) void corvantideFree(std::uint32_t address) {
  std::free(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)));
}

// Each answer returns the address of two 32-bit words: where its UTF-8 JSON (or text) starts and
// how many bytes it has.
__attribute__((export_name("corvantide_check"))) std::uint32_t corvantideCheck(
    std::uint32_t address, std::uint32_t size) {
  forgetAnswer();
  return give(corvantide::page::checkJson(textAt(address, size)));
}

__attribute__((export_name("corvantide_catalogue"))) std::uint32_t corvantideCatalogue(
    std::uint32_t address, std::uint32_t size) {
  forgetAnswer();
  return give(corvantide::page::catalogueJson(textAt(address, size)));
}

__attribute__((export_name("corvantide_default_file"))) std::uint32_t corvantideDefaultFile() {
  forgetAnswer();
  return give(corvantide::page::defaultFileText());
}

__attribute__((export_name("corvantide_limits"))) std::uint32_t corvantideLimits() {
  forgetAnswer();
  return give(corvantide::page::limitsJson());
}

// The answer of a check that ran out of memory (asked of a fresh module).
__attribute__((export_name("corvantide_out_of_memory_answer"))) std::uint32_t
corvantideOutOfMemoryAnswer() {
  forgetAnswer();
  return give(corvantide::page::outOfMemoryJson());
}

// Whether the module stopped because memory ran out (asked after a trap).
__attribute__((export_name("corvantide_out_of_memory"))) std::uint32_t corvantideOutOfMemory() {
  return memoryRanOut ? 1 : 0;
}

}  // extern "C"
