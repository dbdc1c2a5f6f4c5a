; Morvane's NES demo: a background that scrolls sideways over two nametables,
; four bouncing balls and a ship that the joypad steers, a little tune on the
; first pulse channel and a burst of noise every few seconds.
;
; Joypad: the cross moves the ship, A fires a noise burst and changes the
; backdrop colour, B turns the scrolling round, Start pauses it.
;
; Mapper 0 (NROM): 16 KB of program at $C000, 8 KB of tiles. Build with
; build.sh (ca65 / ld65).

PPUCTRL   = $2000
PPUMASK   = $2001
PPUSTATUS = $2002
OAMADDR   = $2003
PPUSCROLL = $2005
PPUADDR   = $2006
PPUDATA   = $2007
SQ1_VOL   = $4000
SQ1_SWEEP = $4001
SQ1_LO    = $4002
SQ1_HI    = $4003
NOISE_VOL = $400C
NOISE_LO  = $400E
NOISE_HI  = $400F
DMC_FREQ  = $4010
OAMDMA    = $4014
SND_CHN   = $4015
JOY1      = $4016
JOY2      = $4017

BALLS     = 4
CTRL_BASE = %10001000           ; NMI on, sprites from $1000, background from $0000

BTN_A      = $80
BTN_B      = $40
BTN_START  = $10
BTN_UP     = $08
BTN_DOWN   = $04
BTN_LEFT   = $02
BTN_RIGHT  = $01

; Tile numbers: background table at $0000, sprites at $1000.
TILE_BLANK  = 0
TILE_WAVE   = 1
TILE_STRIPE = 2
TILE_STAR   = 3
TILE_BRICK  = 4
TILE_CHECK  = 5
TILE_M      = 16
TILE_O      = 17
TILE_R      = 18
TILE_V      = 19
TILE_A      = 20
TILE_N      = 21
TILE_E      = 22
SPR_BALL    = 0
SPR_SHIP    = 1

.segment "HEADER"
    .byte "NES", $1A
    .byte 1                     ; 16 KB of PRG ROM
    .byte 1                     ; 8 KB of CHR ROM
    .byte $01                   ; vertical arrangement: two screens side by side
    .byte $00
    .res 8, 0

.segment "ZEROPAGE"
nmi_count:    .res 1            ; counts NMIs
frame_ready:  .res 1            ; set by the NMI handler, cleared by the main loop
scroll_x:     .res 1
scroll_page:  .res 1            ; bit 0: which screen the scroll starts in
scroll_dir:   .res 1            ; 0 right, 1 left
paused:       .res 1
pad:          .res 1
pad_last:     .res 1
pad_new:      .res 1            ; buttons pressed this frame
ship_x:       .res 1
ship_y:       .res 1
ball_x:       .res BALLS
ball_y:       .res BALLS
ball_dx:      .res BALLS
ball_dy:      .res BALLS
note_pos:     .res 1
note_wait:    .res 1
burst_wait:   .res 1
backdrop:     .res 1            ; index into backdrop_colours
backdrop_new: .res 1            ; 1: the NMI handler writes the colour
row:          .res 1
col:          .res 1
screen:       .res 1
temp:         .res 1

.segment "OAM"
oam:          .res 256

.segment "CODE"

; ---------------------------------------------------------------- start-up

reset:
    sei
    cld
    ldx #$40
    stx JOY2                    ; no frame interrupt
    ldx #$FF
    txs
    inx
    stx PPUCTRL
    stx PPUMASK
    stx DMC_FREQ
    bit PPUSTATUS
@wait1:
    bit PPUSTATUS
    bpl @wait1

    lda #0
@clear:
    sta $0000,x
    sta $0100,x
    sta $0300,x
    sta $0400,x
    sta $0500,x
    sta $0600,x
    sta $0700,x
    inx
    bne @clear
    lda #$FF                    ; every sprite below the screen
@hide:
    sta oam,x
    inx
    bne @hide

@wait2:
    bit PPUSTATUS
    bpl @wait2

    jsr load_palette
    jsr draw_screens
    jsr place_title
    jsr init_actors

    lda #$09                    ; pulse 1 and noise on
    sta SND_CHN
    lda #$08                    ; no sweep
    sta SQ1_SWEEP
    lda #1
    sta note_wait
    lda #90
    sta burst_wait

    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda #CTRL_BASE
    sta PPUCTRL
    lda #%00011110              ; background and sprites, left column too
    sta PPUMASK

main_loop:
    lda frame_ready
    beq main_loop
    lda #0
    sta frame_ready
    jsr read_pad
    jsr steer_ship
    jsr move_balls
    jsr write_sprites
    jsr scroll
    jsr play_tune
    jsr noise_bursts
    jmp main_loop

; ---------------------------------------------------------------- NMI

nmi:
    pha
    txa
    pha
    tya
    pha
    lda #0
    sta OAMADDR
    lda #>oam
    sta OAMDMA
    lda backdrop_new
    beq @scroll
    lda #0
    sta backdrop_new
    lda #$3F
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldx backdrop
    lda backdrop_colours,x
    sta PPUDATA
@scroll:
    lda scroll_x
    sta PPUSCROLL
    lda #0
    sta PPUSCROLL
    lda scroll_page
    and #1
    ora #CTRL_BASE
    sta PPUCTRL
    inc nmi_count
    lda #1
    sta frame_ready
    pla
    tay
    pla
    tax
    pla
irq:
    rti

; ---------------------------------------------------------------- screen set-up

load_palette:
    lda #$3F
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldx #0
@loop:
    lda palette,x
    sta PPUDATA
    inx
    cpx #32
    bne @loop
    rts

; Both screens: rows of patterned tiles over a band of bricks, then the
; attribute bytes.
draw_screens:
    lda #0
    sta screen
@screen:
    lda screen
    asl
    asl
    ora #$20                    ; $2000 or $2400
    sta PPUADDR
    lda #$00
    sta PPUADDR
    lda #0
    sta row
@row:
    lda #0
    sta col
@col:
    jsr tile_at
    sta PPUDATA
    inc col
    lda col
    cmp #32
    bne @col
    inc row
    lda row
    cmp #30
    bne @row
    ldx #0                      ; attribute bytes
@attr:
    txa
    clc
    adc screen
    and #7
    tay
    lda attribute_pattern,y
    cpx #48                     ; the brick rows use the brick palette
    bcc @store
    lda #$AA
@store:
    sta PPUDATA
    inx
    cpx #64
    bne @attr
    inc screen
    lda screen
    cmp #2
    bne @screen
    rts

; The tile at (col, row) of screen: sky with stars at the top, a band of
; waves and stripes in the middle, bricks at the bottom.
tile_at:
    lda row
    cmp #24
    bcc @upper
    lda #TILE_BRICK
    rts
@upper:
    cmp #8
    bcs @middle
    lda col                     ; stars where (col * 5 + row * 3 + screen) mod 16 = 0
    asl
    asl
    clc
    adc col
    sta temp
    lda row
    asl
    clc
    adc row
    clc
    adc temp
    clc
    adc screen
    and #15
    bne @sky
    lda #TILE_STAR
    rts
@sky:
    lda #TILE_BLANK
    rts
@middle:
    lda col
    clc
    adc row
    lsr
    clc
    adc screen
    and #3
    tay
    lda middle_tiles,y
    rts

place_title:
    lda #$21                    ; row 12, column 12 of the first screen
    sta PPUADDR
    lda #$8C
    sta PPUADDR
    ldx #0
@loop:
    lda title,x
    beq @done
    sta PPUDATA
    inx
    bne @loop
@done:
    rts

init_actors:
    lda #120
    sta ship_x
    lda #176
    sta ship_y
    ldx #0
@loop:
    lda ball_start_x,x
    sta ball_x,x
    lda ball_start_y,x
    sta ball_y,x
    lda ball_start_dx,x
    sta ball_dx,x
    lda ball_start_dy,x
    sta ball_dy,x
    inx
    cpx #BALLS
    bne @loop
    rts

; ---------------------------------------------------------------- per frame

read_pad:
    lda pad
    sta pad_last
    lda #1
    sta JOY1
    lda #0
    sta JOY1
    ldx #8
@loop:
    lda JOY1
    lsr
    rol pad
    dex
    bne @loop
    lda pad_last
    eor #$FF
    and pad
    sta pad_new
    rts

steer_ship:
    lda pad
    and #BTN_LEFT
    beq @right
    lda ship_x
    cmp #2
    bcc @right
    sbc #2
    sta ship_x
@right:
    lda pad
    and #BTN_RIGHT
    beq @up
    lda ship_x
    cmp #246
    bcs @up
    adc #2
    sta ship_x
@up:
    lda pad
    and #BTN_UP
    beq @down
    lda ship_y
    cmp #18
    bcc @down
    sbc #2
    sta ship_y
@down:
    lda pad
    and #BTN_DOWN
    beq @buttons
    lda ship_y
    cmp #206
    bcs @buttons
    adc #2
    sta ship_y
@buttons:
    lda pad_new
    and #BTN_A
    beq @b
    jsr start_burst
    ldx backdrop
    inx
    txa
    and #3
    sta backdrop
    lda #1
    sta backdrop_new
@b:
    lda pad_new
    and #BTN_B
    beq @start
    lda scroll_dir
    eor #1
    sta scroll_dir
@start:
    lda pad_new
    and #BTN_START
    beq @done
    lda paused
    eor #1
    sta paused
@done:
    rts

; Each ball moves by its speed and turns round at the edges of its box.
move_balls:
    ldx #0
@loop:
    lda ball_x,x
    clc
    adc ball_dx,x
    sta ball_x,x
    cmp #8
    bcc @flip_x
    cmp #240
    bcc @y
@flip_x:
    lda #0
    sec
    sbc ball_dx,x
    sta ball_dx,x
    lda ball_x,x
    clc
    adc ball_dx,x
    sta ball_x,x
@y:
    lda ball_y,x
    clc
    adc ball_dy,x
    sta ball_y,x
    cmp #16
    bcc @flip_y
    cmp #184
    bcc @next
@flip_y:
    lda #0
    sec
    sbc ball_dy,x
    sta ball_dy,x
    lda ball_y,x
    clc
    adc ball_dy,x
    sta ball_y,x
@next:
    inx
    cpx #BALLS
    bne @loop
    rts

; Sprite 0 is the ship, sprites 1-4 the balls.
write_sprites:
    lda ship_y
    sta oam+0
    lda #SPR_SHIP
    sta oam+1
    lda #3
    sta oam+2
    lda ship_x
    sta oam+3
    ldx #0
    ldy #4
@loop:
    lda ball_y,x
    sta oam,y
    lda #SPR_BALL
    sta oam+1,y
    txa
    and #3
    sta oam+2,y
    lda ball_x,x
    sta oam+3,y
    iny
    iny
    iny
    iny
    inx
    cpx #BALLS
    bne @loop
    rts

scroll:
    lda paused
    bne @done
    lda scroll_dir
    bne @left
    inc scroll_x
    bne @done
    inc scroll_page
    rts
@left:
    lda scroll_x
    bne @dec
    inc scroll_page             ; page bit flips either way
@dec:
    dec scroll_x
@done:
    rts

; A note every 12 frames from the tune table; period 0 is a rest.
play_tune:
    dec note_wait
    bne @done
    lda #12
    sta note_wait
    lda note_pos
    asl
    tax
    lda tune+1,x
    ora tune,x
    bne @note
    lda #%10110000              ; rest: volume 0
    sta SQ1_VOL
    jmp @advance
@note:
    lda #%10110110              ; duty 1/2, constant volume 6
    sta SQ1_VOL
    lda tune,x
    sta SQ1_LO
    lda tune+1,x
    ora #%00001000              ; length index 1
    sta SQ1_HI
@advance:
    inc note_pos
    lda note_pos
    cmp #(tune_end - tune) / 2
    bne @done
    lda #0
    sta note_pos
@done:
    rts

noise_bursts:
    dec burst_wait
    bne @done
    lda #150
    sta burst_wait
    jsr start_burst
@done:
    rts

start_burst:
    lda #%00000011              ; decaying envelope, period 3
    sta NOISE_VOL
    lda #$05
    sta NOISE_LO
    lda #%00010000              ; length index 2
    sta NOISE_HI
    rts

; ---------------------------------------------------------------- data

.segment "RODATA"

palette:
    .byte $01, $11, $21, $30    ; background 0: blues
    .byte $01, $19, $29, $38    ; background 1: greens
    .byte $01, $16, $26, $36    ; background 2: reds
    .byte $01, $13, $23, $33    ; background 3: violets
    .byte $01, $27, $17, $30    ; sprites 0: orange
    .byte $01, $2A, $1A, $30    ; sprites 1: green
    .byte $01, $2C, $1C, $30    ; sprites 2: cyan
    .byte $01, $30, $16, $28    ; sprites 3: the ship

backdrop_colours:
    .byte $01, $0C, $07, $02

attribute_pattern:
    .byte $00, $55, $FF, $AA, $50, $05, $F0, $0F

middle_tiles:
    .byte TILE_WAVE, TILE_STRIPE, TILE_WAVE, TILE_CHECK

title:
    .byte TILE_M, TILE_O, TILE_R, TILE_V, TILE_A, TILE_N, TILE_E, 0

ball_start_x:  .byte 40, 100, 160, 210
ball_start_y:  .byte 40, 90, 60, 140
ball_start_dx: .byte 1, 2, $FE, $FF
ball_start_dy: .byte 2, $FF, 1, $FE

; Pulse timer periods (NTSC): a short climbing figure and its answer.
tune:
    .word $1AB, $17C, $153, $140, $11D, $0FD, $0E2, $000
    .word $0D5, $0E2, $0FD, $11D, $140, $153, $17C, $000
tune_end:

.segment "VECTORS"
    .word nmi, reset, irq

; ---------------------------------------------------------------- tiles


.segment "TILES"
; Background pattern table ($0000). Each tile: 8 bytes of plane 0, then 8
; bytes of plane 1.
    .res 16, 0                                          ; 0 blank
    .byte $00, $18, $3C, $66, $C3, $81, $00, $00        ; 1 wave
    .byte $00, $00, $18, $3C, $66, $C3, $81, $00
    .byte $88, $44, $22, $11, $88, $44, $22, $11        ; 2 stripes
    .byte $11, $88, $44, $22, $11, $88, $44, $22
    .byte $00, $00, $10, $00, $00, $00, $02, $00        ; 3 stars
    .byte $00, $00, $10, $00, $00, $00, $02, $00
    .byte $FF, $80, $80, $80, $FF, $08, $08, $08        ; 4 brick
    .byte $00, $7F, $7F, $7F, $00, $F7, $F7, $F7
    .byte $F0, $F0, $F0, $F0, $0F, $0F, $0F, $0F        ; 5 check
    .byte $FF, $FF, $00, $00, $FF, $FF, $00, $00
    .res 16 * 10, 0                                     ; 6-15 unused
    .byte $C6, $EE, $FE, $D6, $C6, $C6, $C6, $00        ; 16 M
    .byte $C6, $EE, $FE, $D6, $C6, $C6, $C6, $00
    .byte $7C, $C6, $C6, $C6, $C6, $C6, $7C, $00        ; 17 O
    .byte $7C, $C6, $C6, $C6, $C6, $C6, $7C, $00
    .byte $FC, $C6, $C6, $FC, $D8, $CC, $C6, $00        ; 18 R
    .byte $FC, $C6, $C6, $FC, $D8, $CC, $C6, $00
    .byte $C6, $C6, $C6, $C6, $6C, $38, $10, $00        ; 19 V
    .byte $C6, $C6, $C6, $C6, $6C, $38, $10, $00
    .byte $38, $6C, $C6, $FE, $C6, $C6, $C6, $00        ; 20 A
    .byte $38, $6C, $C6, $FE, $C6, $C6, $C6, $00
    .byte $C6, $E6, $F6, $DE, $CE, $C6, $C6, $00        ; 21 N
    .byte $C6, $E6, $F6, $DE, $CE, $C6, $C6, $00
    .byte $FE, $C0, $C0, $FC, $C0, $C0, $FE, $00        ; 22 E
    .byte $FE, $C0, $C0, $FC, $C0, $C0, $FE, $00
    .res $1000 - 23 * 16, 0
; Sprite pattern table ($1000).
    .byte $3C, $7E, $FF, $FF, $FF, $FF, $7E, $3C        ; 0 ball
    .byte $00, $18, $3C, $3C, $3C, $18, $00, $00
    .byte $18, $3C, $7E, $FF, $FF, $24, $24, $66        ; 1 ship
    .byte $00, $18, $18, $3C, $00, $00, $00, $00
