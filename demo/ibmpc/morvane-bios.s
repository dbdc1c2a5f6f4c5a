# Morvane's own IBM PC test BIOS: a 64 KB image for the F000 segment
# (physical $F0000-$FFFFF), written for the machine's partial x86
# interpreter. GNU as, 16-bit code:
#   as --32 -o bios.o morvane-bios.s
#   ld -m elf_i386 -Ttext 0 --oformat binary -o morvane-bios.bin bios.o
# With --defsym STOP=1 it builds the variant that ends at an opcode the
# interpreter lacks (morvane-bios-stop.bin).
#
# It starts with the far jump at $FFF0, programs the support chips, keeps a
# boot count in the CMOS memory, fills the monochrome adapter's text memory
# with REP STOSB, reads the MSW and then loops over instructions the
# interpreter knows, checking each result; a wrong result ends at "fail",
# whose HLT stops the processor with the check's number in BP and at
# 0000:0520.
#
# What it leaves in memory (segment 0), for the tests:
#   0500  CMOS register 13, first read (bit 7 as the CMOS held it)
#   0501  CMOS register 13, second read ($80)
#   0502  the boot count (CMOS byte $30) after this boot's increment
#   0503  CMOS register 0 after $8F was written to it (bit 7 kept)
#   0504  the MSW, low byte first (2 bytes)
#   0506  the interrupt controller's mask read back ($B8)
#   0507  DMA channel 0 address, low and high byte read back ($34 $12)
#   0509  the page register at port $81 read back ($12)
#   050A  CRT controller register 14 read back ($07)
#   050B  CMOS register 12 read (status C: its high nibble, then cleared)
#   0510  sum of the 64 table bytes at 0000:0100 (from the ".286" image)
#   0512  passes of the main loop
#   0520  the number of a failed check (never written while all pass)
# Layout of this image: start at $E000 (the two REP STOSB checks first),
# the main loop at $E800, the reset jump at $FFF0.

        .code16
        .intel_syntax noprefix
        # 8086 code, whose conditional jumps reach only 128 bytes: "jumps"
        # makes a farther one an inverted short jump over a near JMP. The
        # two later instructions (SMSW, the FS prefix) switch it briefly.
        .arch i8086,jumps
        .text

        .org 0xE000
start:
        # Reset leaves DF set, so these stores run downwards from $0600.
        mov al, 0xAA
        mov di, 0x0600
        mov cx, 0
        rep stosb                       # CX 0: nothing stored
        mov cx, 3
        rep stosb                       # $0600, $05FF, $05FE
        cld
        mov sp, 0x0400
        push es                         # a stack below the results

        # 8259: ICW1 (cascade, ICW4), vector base 8, slave on line 2,
        # 8086 mode, then the mask.
        mov di, 0x0506
        mov al, 0x11
        out 0x20, al
        mov al, 0x08
        out 0x21, al
        mov al, 0x04
        out 0x21, al
        mov al, 0x01
        out 0x21, al
        mov al, 0xB8
        out 0x21, al
        in al, 0x21
        stosb

        # 8253: counter 0 in mode 3 with both bytes of 0 (65536 steps),
        # counter 2 loaded with $0533.
        mov al, 0x36
        out 0x43, al
        mov al, 0
        out 0x40, al
        out 0x40, al
        mov al, 0xB6
        out 0x43, al
        mov al, 0x33
        out 0x42, al
        mov al, 0x05
        out 0x42, al

        # 8237: master clear, channel 0 address $1234, page registers.
        out 0x0D, al
        out 0x0C, al
        mov al, 0x34
        out 0x00, al
        mov al, 0x12
        out 0x00, al
        in al, 0x00
        stosb
        in al, 0x00
        stosb
        mov al, 0x12
        out 0x81, al
        mov al, 0x34
        out 0x82, al
        mov al, 0x56
        out 0x83, al
        in al, 0x81
        stosb
        out 0xDA, al                    # the second controller's master clear

        # 8255: the control byte.
        mov al, 0x99
        out 0x63, al

        # Display adapter: cursor address high byte, mode control.
        mov dx, 0x3B4
        mov al, 14
        out dx, al
        inc dx
        mov al, 0x07
        out dx, al
        in al, dx
        stosb
        mov dx, 0x3B8
        mov al, 0x29
        out dx, al

        # CMOS: status D twice, the boot count, the seconds, status C.
        mov di, 0x0500
        mov al, 13
        out 0x70, al
        in al, 0x71
        stosb
        in al, 0x71
        stosb
        mov al, 0x30
        out 0x70, al
        in al, 0x71
        inc al
        out 0x71, al
        stosb
        mov al, 0
        out 0x70, al
        mov al, 0x8F
        out 0x71, al
        in al, 0x71
        stosb
        mov di, 0x050B
        mov al, 12
        out 0x70, al
        in al, 0x71
        stosb
        mov al, 0
        mov di, 0x0512                  # no pass yet, no failed check
        stosb
        stosb
        mov di, 0x0520
        stosb

        # The MSW.
        .arch i286
        smsw ax
        .arch i8086,jumps
        mov di, 0x0504
        stosb
        {load} mov al, ah
        stosb

        # Text memory: blanks in light grey, then the name on the first row.
        mov ax, 0xB000
        mov es, ax
        mov di, 0
        mov cx, 0x1000
        mov al, 0x07
        rep stosb
        mov ax, cs
        mov ds, ax
        mov si, offset banner
        mov di, 0
        mov cx, offset banner_end - banner
1:      lodsb
        stosb
        inc di
        loop 1b

        # The table and the results live in segment 0.
        {load} xor ax, ax
        mov ds, ax
        mov es, ax
        jmp main

.ifdef STOP
        .org 0xE800
main:
        push ax                         # not implemented: the processor stops here
.else
        .org 0xE800
main:
        # Sum of the 64 table bytes of the loaded image.
        mov si, 0x0100
        mov cx, 64
        {load} xor bx, bx
2:      lodsb
        {load} add bl, al
        adc bh, 0
        loop 2b
        mov dx, [0x0512]
        inc dx
        mov di, 0x0510
        {load} mov al, bl
        stosb
        {load} mov al, bh
        stosb
        {load} mov al, dl
        stosb
        {load} mov al, dh
        stosb
        call_checks = .
        .byte 0xE9                      # jmp near checks
        .word checks - (call_checks + 3)
checks_done:
        in al, 0x40                     # the timer's running count
        out 0x80, al
        jmp main

# Every check sets BP to its number; a wrong result ends at fail.
checks:
        mov bp, 1                       # ADD with signed overflow
        mov ax, 0x7FFF
        .byte 0x05
        .word 1
        jno fail
        jns fail
        .byte 0x3D
        .word 0x8000
        jnz fail

        mov bp, 2                       # INC r8 wraps to zero, CF kept
        stc
        mov bl, 0xFF
        inc bl
        jnz fail
        jnb fail
        dec bl
        cmp bl, 0xFF
        jnz fail

        mov bp, 3                       # LOOP
        mov cx, 5
        {load} xor ax, ax
3:      inc ax
        loop 3b
        cmp al, 5
        jnz fail

        mov bp, 4                       # CBW, CWD
        mov al, 0x80
        cbw
        cwd
        .byte 0x81, 0xFA                # cmp dx, $FFFF
        .word 0xFFFF
        jnz fail
        .byte 0x3D
        .word 0xFF80
        jnz fail

        mov bp, 5                       # LAHF and SAHF carry the flags through AH
        stc
        lahf
        clc
        sahf
        jnb fail
        cmc
        jb fail

        mov bp, 6                       # XCHG, JCXZ, the r16 ALU forms
        mov ax, 0x1234
        mov bx, 0x5678
        xchg ax, bx
        cmp al, 0x78
        jnz fail
        mov cx, 0
        jcxz 4f
        jmp fail
4:      mov cx, 0x00F0
        {load} and bx, cx
        {load} or bx, cx
        {load} sub bx, cx
        {load} adc bx, cx
        {load} sbb bx, cx
        .byte 0x81, 0xFB                # cmp bx, 0 (and, or, sub, adc, sbb)
        .word 0x0000
        jnz fail

        mov bp, 7                       # memory forms on the image's table
        cmp word ptr [0x0100], 0x0201
        jnz fail
        mov si, 0x00FE
        mov ax, [si+2]
        .byte 0x3D
        .word 0x0201
        jnz fail
        mov bx, 0x0102
        mov al, 10
        add al, [bx]
        cmp al, 13
        jnz fail
        .arch i386
        mov al, fs:[0x0103]
        .arch i8086,jumps
        cmp al, 4
        jnz fail
        mov es, word ptr [0x0100]
        mov ax, es
        .byte 0x3D
        .word 0x0201
        jnz fail
        {load} xor ax, ax
        mov es, ax

        mov bp, 8                       # parity, the r8 register forms
        mov al, 3
        test al, 0xFF
        jnp fail
        mov bl, 0x0C
        {load} or al, bl
        {load} xor al, bl
        {load} mov ah, al
        {load} cmp ah, bl
        jz fail
        cmp ah, 3
        jnz fail

        mov bp, 9                       # LOOPZ ends on a clear ZF, LOOPNZ on a set one
        mov cx, 3
        mov al, 1
5:      cmp al, 1
        loopz 5b
        cmp cl, 0
        jnz fail
        mov cx, 3
6:      dec al
        loopnz 6b
        cmp cl, 2
        jnz fail

        mov bp, 10                      # JMP r16
        mov bx, offset 7f
        jmp bx
        jmp fail
7:      cli
        sti
        mov bx, offset checks_done
        jmp bx

fail:
        {load} xor ax, ax
        mov es, ax
        mov di, 0x0520
        {load} mov ax, bp
        stosb
        hlt
.endif

banner:
        .ascii "MORVANE IBM PC TEST BIOS"
banner_end:

        .org 0xFFF0
        ljmp 0xF000, offset start
        .org 0x10000
