# The start-up cost of the programs and the engine.
#
# A run of qmvcmd on a small document lasts a few milliseconds, and most of its instructions were
# the dynamic loader's: libstdc++ alone binds thousands of symbols at every start, SQLite (linked
# with BIND_NOW) over a thousand more, and each library in the search order lengthens every other
# library's lookups. So:
# - qm_platform links SQLite from its static archive where the system has one (platform/);
# - qm_lean_start(<target> SELF_CONTAINED_CXX) takes libstdc++ and the unwinder (libgcc) into the
#   program or library itself. Only worth it where nothing else of the process brings
#   libstdc++.so: qmvcmd and the engine, which hides its copies (--exclude-libs,ALL and its version
#   script), so that a validation loads neither libstdc++.so nor libgcc_s.so (loading that one,
#   with its processor probes, cost a small validation about 4% of its time). Nothing of C++ crosses
#   the engine's C interface but an exception thrown by a caller's callback, which the engine
#   catches: its own unwinder takes over an exception another copy raised once it has unwound a
#   frame itself, which the engine does when it loads (engine/api/QxeExports.cpp). The lazily bound
#   system libraries (KyLazyLib) are called through their C interfaces only. qmv keeps the shared
#   libstdc++ that Qt needs anyway. The linker drops the sections nothing reaches (most of the
#   static libraries' unused code and the relocated data that comes with it): a start touches
#   fewer pages of the program, each first touch a page fault (qmvcmd: 207 faults to 197);
# - qm_lean_start(<target>) packs the relative relocations (DT_RELR) where the linker can, so the
#   loader reads a few kilobytes of them instead of a few hundred.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" QM_LINKER_PACKS_RELATIVE_RELOCS)

function(qm_lean_start target)
  cmake_parse_arguments(ARG "SELF_CONTAINED_CXX" "" "" ${ARGN})
  if(QM_SANITIZE)
    return()
  endif()
  if(ARG_SELF_CONTAINED_CXX)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
  endif()
  if(QM_LINKER_PACKS_RELATIVE_RELOCS)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
endfunction()
