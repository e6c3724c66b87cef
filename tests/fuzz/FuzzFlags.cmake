# The fuzz configuration (ZR4_FUZZ): the whole system is compiled with the fuzzer's coverage
# hooks and AddressSanitizer and UndefinedBehaviorSanitizer, so a reader's fault shows wherever
# its bytes lead; only the targets of tests/fuzz link the fuzzer's own main. Clang only.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ZR4_FUZZ needs clang (configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
# Warnings stay warnings here: the GCC build is the one held to -Werror, and clang warns of
# things GCC does not (a lambda capture it could do without), which must not stop the fuzzing.
add_compile_options(-Wno-error)
