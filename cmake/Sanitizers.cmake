# Applies the sanitizer chosen by NSP_SANITIZE to a target and everything that links it.
set(NSP_SANITIZE "" CACHE STRING "address (ASan+UBSan), thread, or empty")

function(nsp_apply_sanitizers target)
    if(NSP_SANITIZE STREQUAL "address")
        target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    elseif(NSP_SANITIZE STREQUAL "thread")
        target_compile_options(${target} PUBLIC -fsanitize=thread -fno-omit-frame-pointer)
        target_link_options(${target} PUBLIC -fsanitize=thread)
    elseif(NOT NSP_SANITIZE STREQUAL "")
        message(FATAL_ERROR "Unknown NSP_SANITIZE value '${NSP_SANITIZE}'")
    endif()
endfunction()
