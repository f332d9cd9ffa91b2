/* The FFmpeg functions of ffmpeg_functions.h, loaded on first use. Each function is a jump
   through its entry in MarowenFfmpegEntries. An entry starts at the function's own resolving
   stub, which hands the entry to MarowenResolveFfmpegFunction (the libraries are loaded, every
   entry set to the real function) and goes on into the real function with the caller's
   arguments untouched. The jumps do not care about the functions' signatures.
   The symbols are hidden: the libraries loaded later must bind to each other, not to these. */

        .data
        .balign 8
        .globl MarowenFfmpegEntries
        .hidden MarowenFfmpegEntries
MarowenFfmpegEntries:

        .macro lazy_function name
        .data
.L\name\()_entry:
        .quad .L\name\()_resolve
        .text
        .globl \name
        .hidden \name
        .type \name, @function
        .balign 16
\name:
        jmp *.L\name\()_entry(%rip)
.L\name\()_resolve:
        leaq .L\name\()_entry(%rip), %r11
        jmp .Lresolve_and_jump
        .size \name, . - \name
        .endm

#define MAROWEN_FFMPEG_FUNCTION(library, name) lazy_function name
#include "media/ffmpeg_functions.h"
#undef MAROWEN_FFMPEG_FUNCTION

        .data
        .globl MarowenFfmpegEntriesEnd
        .hidden MarowenFfmpegEntriesEnd
MarowenFfmpegEntriesEnd:

/* r11: the called function's entry. Reached by a jump from a function called with the stack
   at 8 mod 16. The argument registers (rax holds the vector count of a variadic call) are
   kept across the call to the resolver. */
        .text
        .balign 16
.Lresolve_and_jump:
        .cfi_startproc
        pushq %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset %rbp, -16
        movq %rsp, %rbp
        .cfi_def_cfa_register %rbp
        pushq %rdi
        pushq %rsi
        pushq %rdx
        pushq %rcx
        pushq %r8
        pushq %r9
        pushq %rax
        pushq %r10
        subq $128, %rsp
        movdqu %xmm0, 0(%rsp)
        movdqu %xmm1, 16(%rsp)
        movdqu %xmm2, 32(%rsp)
        movdqu %xmm3, 48(%rsp)
        movdqu %xmm4, 64(%rsp)
        movdqu %xmm5, 80(%rsp)
        movdqu %xmm6, 96(%rsp)
        movdqu %xmm7, 112(%rsp)
        movq %r11, %rdi
        call MarowenResolveFfmpegFunction
        movq %rax, %r11
        movdqu 0(%rsp), %xmm0
        movdqu 16(%rsp), %xmm1
        movdqu 32(%rsp), %xmm2
        movdqu 48(%rsp), %xmm3
        movdqu 64(%rsp), %xmm4
        movdqu 80(%rsp), %xmm5
        movdqu 96(%rsp), %xmm6
        movdqu 112(%rsp), %xmm7
        addq $128, %rsp
        popq %r10
        popq %rax
        popq %r9
        popq %r8
        popq %rcx
        popq %rdx
        popq %rsi
        popq %rdi
        popq %rbp
        .cfi_def_cfa %rsp, 8
        jmp *%r11
        .cfi_endproc

        .section .note.GNU-stack,"",@progbits
