# Morvane's own IBM PC memory image (".286"): loaded as the machine's
# memory from physical address 0. Our test BIOS (morvane-bios.s) sums the
# 64-byte table at 0000:0100 (the bytes 1 to 64, sum $0820) on every pass of
# its main loop and checks a few of its bytes through the memory forms of
# the interpreter. GNU as:
#   as --32 -o demo.o ibmpc-demo.s
#   ld -m elf_i386 -Ttext 0 -e 0 --oformat binary -o ibmpc-demo.286 demo.o
        .text
        .ascii "MORVANE IBM PC MEMORY IMAGE"
        .org 0x100
        i = 1
        .rept 64
        .byte i
        i = i + 1
        .endr
        .org 0x200
