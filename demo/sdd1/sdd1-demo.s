; Morvane's S-DD1 demo: every frame, at the start of vertical blanking, DMA
; channel 0 copies 16 KB into video memory from $C0:8000 with the chip's
; decompression enabled for the channel ($4801), so the chip decodes the
; block there (four-plane tiles, written by demo/sdd1/make_data.cpp with
; the test encoder) and the DMA reads the decoded bytes. The transfer runs
; about 96 lines, past the end of the frame; the screen stays in forced
; blank so every byte lands. Work RAM $0000 counts the frames.
;
; A 64 KB S-DD1 image (map $22, type $43). Build with demo/sdd1/build.sh or
; the project's build (demo/CMakeLists.txt).

.p816

INIDISP  = $2100
VMAIN    = $2115
VMADDL   = $2116
NMITIMEN = $4200
MDMAEN   = $420B
HDMAEN   = $420C
HVBJOY   = $4212
DMAP0    = $4300
BBAD0    = $4301
A1T0L    = $4302
A1B0     = $4304
DAS0L    = $4305
SDD1DMA  = $4801

.segment "ZEROPAGE"
frames:  .res 2

.segment "CODE"
Reset:
        sei
        clc
        xce
        rep #$18                ; 16-bit index registers, binary mode
        sep #$20
.a8
.i16
        ldx #$1FFF
        txs
        lda #$80
        sta INIDISP             ; forced blank
        stz NMITIMEN
        stz HDMAEN
        ldx #0
        stx frames
Frame:
@out:   lda HVBJOY              ; leave the blanking period ...
        bmi @out
@in:    lda HVBJOY              ; ... and wait for the next one
        bpl @in
        lda #$80
        sta VMAIN               ; +1 word after the high byte
        ldx #0
        stx VMADDL
        lda #$01
        sta DMAP0               ; two registers, $2118 / $2119
        lda #$18
        sta BBAD0
        ldx #$8000
        stx A1T0L
        lda #$C0
        sta A1B0
        ldx #$4000
        stx DAS0L
        lda #$01
        sta SDD1DMA             ; channel 0 decompresses
        sta MDMAEN
        rep #$20
.a16
        inc frames
        sep #$20
.a8
        bra Frame

Vector:
        rti

.segment "HEADER"
        .byte "01", "SDD1"      ; maker, game code
        .res 10, 0
        .byte "S-DD1 DEMO           "
        .byte $22               ; map mode
        .byte $43               ; ROM, S-DD1
        .byte $06               ; 64 KB
        .byte $00               ; no RAM
        .byte $01, $33, $00     ; destination, old maker code, version
        .word $0000, $FFFF      ; complement, checksum

.segment "VECTORS"
        .word 0, 0, Vector, Vector, Vector, Vector, 0, Vector   ; native
        .word 0, 0, Vector, 0, Vector, Vector, Reset, Vector   ; emulation

.segment "BLOCK"
        .incbin "sdd1-data.bin"
