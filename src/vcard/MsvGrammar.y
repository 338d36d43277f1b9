/* Grammar of the msv syntax: bracketed cards between any amount of junk. The marker rules
   switch the lexer's modes; in their states the parser reduces without reading a look-ahead
   token, so each switch is in place before the next token is read. */
%define api.pure full
%define api.prefix {msv_}
%define api.token.prefix {MSV_}
%define api.value.type {vcard::MsvSemantic}
%define lr.default-reduction most
%param {vcard::MsvBuilder& builder}
%expect 0

%code requires {
#include "vcard/MsvSemantic.h"
namespace vcard {
class MsvBuilder;
}
}

%code {
#include "vcard/MsvBuilder.h"

// The parser's stack holds 50 entries and never grows.
#define YYINITDEPTH 50
#define YYMAXDEPTH 50

static int msv_lex(MSV_STYPE* value, vcard::MsvBuilder& builder) {
    return builder.Lexer().Next(*value);
}

static void msv_error(vcard::MsvBuilder& builder, const char* message) {
    builder.ReportError(message);
}
}

%token OBRKT CBRKT EQ COLON DOT COMMA SEMI SPACE HTAB LINESEP NEWLINE VCARD BBINDATA
%token EBINDATA BKSLASH TERM WORD STRING PROP PROP_A PROP_N PROP_O PROP_AGENT FLAG

%start msv

%%

vcards
    : vcards junk vcard { builder.AppendCard($3.card); }
    | vcards vcard { builder.AppendCard($2.card); }
    | vcard { builder.AppendCard($1.card); }
    ;

junk
    : junk atom
    | atom
    ;

atom
    : OBRKT NEWLINE
    | OBRKT TERM
    | OBRKT OBRKT
    | VCARD OBRKT
    | VCARD VCARD
    | NEWLINE
    | TERM
    ;

msv
    : junk vcards junk
    | junk vcards
    | vcards junk
    | vcards
    ;

vcard
    : OBRKT VCARD { if (!builder.OpenCard()) YYERROR; }
      opt_str LINESEP { builder.ValueModeOff(); }
      items CBRKT { $$.card = builder.CloseCard(); }
    ;

items
    : items item
    | item
    ;

item
    : groups PROP flags opt_ws EQ { builder.ValueModeOn(); }
      value LINESEP { builder.AddProperty($1, $2, $3, $7); }
    | groups PROP_A flags opt_ws EQ { builder.PartValueModeOn(); }
      semistrings LINESEP { builder.AddParts($1, $2, $3, $7); builder.PartValueModeOff(); }
    | groups PROP_N flags opt_ws EQ { builder.PartValueModeOn(); }
      semistrings LINESEP { builder.AddParts($1, $2, $3, $7); builder.PartValueModeOff(); }
    | groups PROP_O flags opt_ws EQ { builder.PartValueModeOn(); }
      semistrings LINESEP { builder.AddParts($1, $2, $3, $7); builder.PartValueModeOff(); }
    | groups PROP_AGENT flags opt_ws EQ vcard opt_ws LINESEP { builder.AddAgent($1, $3, $6.card); }
    | error LINESEP { yyerrok; yyclearin; builder.Recover(); }
    ;

opt_str
    : string { $$ = $1; }
    | empty { $$ = vcard::MsvSemantic{}; }
    ;

ws
    : ws SPACE
    | ws HTAB
    | SPACE
    | HTAB
    ;

opt_ws
    : ws
    | empty
    ;

value
    : string { $$ = $1; builder.ValueModeOff(); }
    | binary { $$ = $1; builder.ValueModeOff(); }
    | empty { $$ = vcard::MsvSemantic{}; builder.ValueModeOff(); }
    ;

binary
    : BBINDATA { builder.BinaryMode(true); }
      LINESEP lines LINESEP { builder.BinaryMode(false); }
      opt_ws EBINDATA opt_ws { $$ = $4; }
    ;

string
    : string BKSLASH LINESEP STRING { $$ = builder.JoinLines($1, $4); }
    | string BKSLASH LINESEP { $$ = builder.JoinLines($1, vcard::MsvSemantic{}); }
    | STRING { $$ = $1; }
    | BKSLASH LINESEP { $$ = builder.LineFeed(); }
    ;

semistrings
    : semistrings SEMI opt_str { $$ = builder.AddPart($1, $3); }
    | opt_str { $$ = builder.FirstPart($1); }
    ;

lines
    : lines LINESEP STRING { $$ = builder.JoinLines($1, $3); }
    | STRING { $$ = $1; }
    ;

groups
    : grouplist DOT { $$ = $1; }
    | ws grouplist DOT { $$ = $2; }
    | ws { $$ = vcard::MsvSemantic{}; }
    | empty { $$ = vcard::MsvSemantic{}; }
    ;

grouplist
    : grouplist DOT WORD { $$ = builder.JoinPath($1, $3); }
    | WORD { $$ = $1; }
    ;

flags
    : flags COMMA FLAG { $$ = builder.AddFlag($1, $3); }
    | COLON { builder.FlagModeOn(); } FLAG { $$ = builder.AddFlag(vcard::MsvSemantic{}, $3); }
    | empty { $$ = vcard::MsvSemantic{}; }
    ;

empty
    : %empty { $$ = vcard::MsvSemantic{}; }
    ;

%%
