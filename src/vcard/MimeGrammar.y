/* Grammar of the mime syntax (vCard 2.1, read leniently for 3.0 and 4.0): cards between any
   amount of junk, one property a line (its value is the text after the ":"), AGENT lines followed by a nested card. */
%define api.pure full
%define api.prefix {mime_}
%define api.token.prefix {MIME_}
%define api.value.type {vcard::MimeSemantic}
%define lr.default-reduction most
%param {vcard::MimeBuilder& builder}
%expect 0

%code requires {
#include "vcard/MimeSemantic.h"
namespace vcard {
class MimeBuilder;
}
}

%code {
#include "vcard/MimeBuilder.h"

// The parser's stack holds 50 entries and never grows.
#define YYINITDEPTH 50
#define YYMAXDEPTH 50

static int mime_lex(MIME_STYPE* value, vcard::MimeBuilder& builder) {
    return builder.Lexer().Next(*value);
}

static void mime_error(vcard::MimeBuilder& builder, const char* message) {
    builder.ReportError(message);
}
}

%token BEGIN_VCARD END_VCARD WORD NEWLINE LINESEP GROUP PROPNAME PROP_AGENT PARAM VALUE

%start mime

%%

mime
    : vcards
    | vcards junk
    | junk vcards
    | junk vcards junk
    ;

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
    : WORD
    | NEWLINE
    ;

vcard
    : BEGIN_VCARD { builder.OpenCard(); } LINESEP items END_VCARD { $$.card = builder.CloseCard(); }
    ;

items
    : %empty
    | items item
    ;

item
    : groups PROPNAME parameters VALUE LINESEP { builder.AddProperty($2, $4); }
    | groups PROP_AGENT parameters VALUE LINESEP { builder.HoldAgentLine(); }
      agent { builder.AddAgent($7.card); }
    | LINESEP
    | error LINESEP { yyerrok; yyclearin; }
    ;

agent
    : %empty { $$ = vcard::MimeSemantic{}; }
    | vcard LINESEP { $$ = $1; }
    ;

groups
    : %empty { builder.StartLine(); }
    | groups GROUP { builder.AddGroup($2); }
    ;

parameters
    : %empty
    | parameters PARAM { builder.AddParameter($2); }
    ;

%%
