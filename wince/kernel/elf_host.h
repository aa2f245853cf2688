// What this host's loader takes a shared object to be: word size, byte order, machine,
// the header flags it defines, and the relocations it applies.
#pragma once

#include <elf.h>
#include <link.h>

#include <cstdint>

namespace wince::kernel::elf_host {

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
constexpr bool kRelocationsHaveAddends = true;
constexpr uint32_t kCopyRelocation = R_X86_64_COPY;
constexpr uint32_t kIndirectRelocation = R_X86_64_IRELATIVE;
constexpr uint32_t kKnownHeaderFlags = 0;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
constexpr bool kRelocationsHaveAddends = true;
constexpr uint32_t kCopyRelocation = R_AARCH64_COPY;
constexpr uint32_t kIndirectRelocation = R_AARCH64_IRELATIVE;
constexpr uint32_t kKnownHeaderFlags = 0;
#elif defined(__i386__)
constexpr uint16_t kMachine = EM_386;
constexpr bool kRelocationsHaveAddends = false;
constexpr uint32_t kCopyRelocation = R_386_COPY;
constexpr uint32_t kIndirectRelocation = R_386_IRELATIVE;
constexpr uint32_t kKnownHeaderFlags = 0;
#elif defined(__arm__)
constexpr uint16_t kMachine = EM_ARM;
constexpr bool kRelocationsHaveAddends = false;
constexpr uint32_t kCopyRelocation = R_ARM_COPY;
constexpr uint32_t kIndirectRelocation = R_ARM_IRELATIVE;
constexpr uint32_t kKnownHeaderFlags = UINT32_MAX; // ABI flags, which the loader checks itself
#elif defined(__riscv)
constexpr uint16_t kMachine = EM_RISCV;
constexpr bool kRelocationsHaveAddends = true;
constexpr uint32_t kCopyRelocation = R_RISCV_COPY;
constexpr uint32_t kIndirectRelocation = R_RISCV_IRELATIVE;
constexpr uint32_t kKnownHeaderFlags = UINT32_MAX; // ABI flags, which the loader checks itself
#else
#error "modules need this host's ELF machine number and relocations"
#endif

constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// A relocation's symbol index and type, as this class packs them.
constexpr uint64_t relocationSymbol(uint64_t info)
{
    return kClass == ELFCLASS64 ? ELF64_R_SYM(info) : ELF32_R_SYM(info);
}

constexpr uint32_t relocationType(uint64_t info)
{
    return kClass == ELFCLASS64 ? ELF64_R_TYPE(info) : ELF32_R_TYPE(info);
}

// The relocation table the loader reads (DT_RELA or DT_REL), its size and entry size tags.
constexpr int64_t kRelocationTable = kRelocationsHaveAddends ? DT_RELA : DT_REL;
constexpr int64_t kRelocationTableSize = kRelocationsHaveAddends ? DT_RELASZ : DT_RELSZ;
constexpr int64_t kRelocationEntrySize = kRelocationsHaveAddends ? DT_RELAENT : DT_RELENT;
// The other kind's tags, which the loader of this host refuses to see.
constexpr int64_t kForeignRelocationTable = kRelocationsHaveAddends ? DT_REL : DT_RELA;
constexpr int64_t kForeignRelocationTableSize = kRelocationsHaveAddends ? DT_RELSZ : DT_RELASZ;
constexpr int64_t kForeignRelocationEntrySize = kRelocationsHaveAddends ? DT_RELENT : DT_RELAENT;

} // namespace wince::kernel::elf_host
