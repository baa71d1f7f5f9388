/* The VBScript grammar, written for scoring rather than running scripts:
   no operator precedence, a count per statement kind, and every block
   construct in a single-line form (head, colons and colon-joined simple
   statements, closing: a simple statement) and a multi-line form (a block
   statement). At the top level colons join simple statements only; a
   syntax error there is absorbed up to the line end. The actions only
   count. */
%code requires {
#include "format_recognizer/script_syntax/parser_support.h"
}

%code {
int vbslex(VBSSTYPE* value, void* scanner);
#define vbslex(value, scanner) \
  ::zun::format_recognizer::syntax_parser::GuardedLex(&vbslex, value, scanner)
static void vbserror(void*, ::zun::format_recognizer::syntax_parser::SyntaxCounters*,
                     const char*) {}
#define HIT(field) (++counters->field)
}

%define api.prefix {vbs}
%define api.pure full
%define api.value.type {int}
%define lr.default-reduction consistent
%parse-param {void* scanner} {::zun::format_recognizer::syntax_parser::SyntaxCounters* counters}
%lex-param {void* scanner}

%token IDENTIFIER EOL STRING NUMBER
%token V_DIM V_PUBLIC V_PRIVATE V_CALL V_CONST V_DO V_WHILE V_UNTIL V_EXIT V_LOOP V_EXECUTE V_EVAL V_FOR V_TO V_STEP V_NEXT V_IF V_THEN V_ELSE V_ELSEIF V_END V_OPTION V_EXPLICIT V_DEFAULT V_PROPERTY V_GET V_SET V_RANDOMIZE V_NEW V_NOTHING V_GETREF V_SUB V_BYVAL V_BYREF V_WITH V_CLASS V_ERASE V_EXECUTEGLOBAL V_EACH V_IN V_FUNCTION V_ON V_ERROR V_RESUME V_GOTO V_LET V_REDIM V_PRESERVE V_SELECT V_CASE V_STOP V_WEND
%token V_NE V_LE V_GE V_MOD V_IS V_NOT V_AND V_OR V_XOR V_EQV V_IMP

%start program

%%

/* The program: leading separators, then lines; the first line's single-line
   If is not counted as a statement. */
program
  : lead_opt
  | lead_opt first_line
  | lead_opt first_terminated lines last_opt
  ;
lead_opt : %empty | lead ;
lead : ':' | EOL | lead ':' | lead EOL ;
first_terminated
  : first_line newlines
  | error newlines                          { HIT(errors); }
  ;
lines : %empty | lines terminated ;
terminated
  : top_line newlines
  | error newlines                          { HIT(errors); }
  ;
last_opt : %empty | top_line ;
first_line
  : simple_run
  | single_if
  | block_stmt
  | block_stmt colons top_line
  ;
top_line
  : simple_run
  | single_if                               { HIT(strongHits); }
  | block_stmt
  | block_stmt colons top_line
  ;
simple_run : simple | simple_run colons simple ;
colons : ':' | colons ':' ;
newlines : EOL | newlines EOL ;

/* Bodies of blocks, after a head that ends in a separator (b) or in a
   parameter list, ELSEIF or ELSE (p): single-line so far (sc: ends in
   colons, si: in a simple statement), or multi-line (e: nothing but line
   ends yet, n: ends in a line end, c: in colons, i: in a statement). The
   heads of procedures without parameters (q) may also end in colons and a
   line end. */
b_sc : colons
  | b_si colons ;
b_si : b_sc simple ;
b_e : EOL
  | b_e EOL ;
b_n : b_si EOL
  | b_i EOL
  | b_n EOL ;
b_c : b_i colons
  | b_n colons
  | b_e colons ;
b_i : b_sc nonsimple
  | b_n item
  | b_c item
  | b_e item ;

p_sc : p_si colons ;
p_si : p_sc simple
  | simple ;
p_e : EOL
  | p_e EOL ;
p_n : p_si EOL
  | p_i EOL
  | p_n EOL ;
p_c : p_i colons
  | p_n colons
  | p_e colons ;
p_i : p_sc nonsimple
  | p_n item
  | p_c item
  | p_e item
  | nonsimple ;

q_sc : colons
  | q_si colons ;
q_si : q_sc simple ;
q_e : EOL
  | colons EOL
  | q_e EOL ;
q_n : q_si EOL
  | q_i EOL
  | q_n EOL ;
q_c : q_i colons
  | q_n colons
  | q_e colons ;
q_i : q_sc nonsimple
  | q_n item
  | q_c item
  | q_e item ;

item : simple | nonsimple ;
nonsimple
  : block_stmt
  | single_if                               { HIT(strongHits); }
  ;

simple
  : call_stmt                               { HIT(auxHits); }
  | assignment                              { HIT(auxHits); }
  | V_DIM declarators                       { HIT(mediumHits); HIT(strongHits); }
  | member_decl                             { HIT(strongHits); }
  | V_CONST name '=' expression             { HIT(strongHits); }
  | V_ERASE reference                       { HIT(strongHits); }
  | V_EXECUTE operand                       { HIT(strongHits); }
  | V_EVAL operand                          { HIT(strongHits); }
  | V_EXECUTEGLOBAL operand                 { HIT(strongHits); HIT(mediumHits); }
  | V_EXIT exit_what                        { HIT(strongHits); }
  | on_error                                { HIT(strongHits); }
  | randomize                               { HIT(auxHits); }
  | redim                                   { HIT(strongHits); }
  | V_STOP                                  { HIT(auxHits); }
  | procedure_sl                            { HIT(strongHits); }
  | loop_sl                                 { HIT(strongHits); }
  ;
block_stmt
  : V_OPTION V_EXPLICIT                     { HIT(mediumHits); }
  | procedure_ml                            { HIT(strongHits); }
  | loop_ml                                 { HIT(strongHits); }
  | class_def                               { HIT(strongHits); }
  | select_case                             { HIT(strongHits); }
  | block_if                                { HIT(strongHits); }
  ;

/* Names and expressions. */
name : IDENTIFIER | V_EXPLICIT | V_DEFAULT | V_ERROR | V_PRESERVE ;
other_keyword : V_DIM | V_PUBLIC | V_PRIVATE | V_CALL | V_CONST | V_DO | V_WHILE | V_UNTIL | V_EXIT | V_LOOP | V_EXECUTE | V_EVAL | V_FOR | V_TO | V_STEP | V_NEXT | V_IF | V_THEN | V_ELSE | V_ELSEIF | V_END | V_OPTION | V_PROPERTY | V_GET | V_SET | V_RANDOMIZE | V_NEW | V_NOTHING | V_GETREF | V_SUB | V_BYVAL | V_BYREF | V_WITH | V_CLASS | V_ERASE | V_EXECUTEGLOBAL | V_EACH | V_IN | V_FUNCTION | V_ON | V_RESUME | V_GOTO | V_LET | V_REDIM | V_SELECT | V_CASE | V_STOP | V_WEND ;
member_name : name | other_keyword ;
dotted_name : name | dotted_name '.' member_name ;
with_member : '.' member_name | with_member '.' member_name ;
reference : dotted_name | with_member ;
call_part : reference | reference '(' ')' | reference expression ;
call_chain
  : call_part
  | call_chain '.' call_part
  | call_chain '.' other_keyword
  | call_chain '.' other_keyword '(' ')'
  | call_chain '.' other_keyword expression
  ;
declarators : declarator | declarators ',' declarator ;
declarator : name | name '(' ')' | name '(' expression ')' ;
parameters : parameter | parameters ',' parameter ;
parameter
  : reference
  | V_BYREF reference                       { HIT(mediumHits); }
  | V_BYVAL reference                       { HIT(mediumHits); }
  ;
number : NUMBER | number '.' NUMBER ;
expression : unary | expression infix unary | expression ',' ;
infix
  : '^' | '-' | '*' | '/' | '\\' | V_MOD | '+' | '&' | '=' | V_NE | '<' | '>' | V_LE | V_GE
  | V_IS | V_AND | V_OR | V_XOR | V_EQV | V_IMP | ','
  ;
operand : call_chain | number | STRING ;
unary : operand | parens | '-' unary | V_NOT unary | V_NOTHING ;
parens : '(' expression ')' | parens '(' expression ')' ;

/* Simple statements. */
call_stmt : V_CALL call_chain { HIT(mediumHits); } | call_list ;
call_list : call_chain | call_list ',' call_chain ;
assignment
  : call_chain '=' expression
  | V_SET call_chain '=' expression         { HIT(weakHits); }
  | call_chain '=' V_NEW reference          { HIT(weakHits); }
  | V_SET call_chain '=' V_NEW reference    { HIT(weakHits); }
  | call_chain '=' getref                   { HIT(mediumHits); }
  | V_SET call_chain '=' getref             { HIT(mediumHits); }
  ;
getref : V_GETREF reference | V_GETREF '(' reference ')' ;
member_decl : V_PUBLIC declarators | V_PRIVATE declarators ;
exit_what : V_DO | V_FOR | V_FUNCTION | V_PROPERTY | V_SUB ;
on_error
  : V_ON V_ERROR V_RESUME V_NEXT            { HIT(mediumHits); }
  | V_ON V_ERROR V_GOTO NUMBER              { HIT(mediumHits); }
  ;
randomize : V_RANDOMIZE { HIT(weakHits); } | V_RANDOMIZE number { HIT(weakHits); } ;
redim
  : V_REDIM declarators                     { HIT(mediumHits); }
  | V_REDIM V_PRESERVE declarators          { HIT(mediumHits); }
  ;

/* Procedures: heads without a parameter list end in a separator, heads
   with one are complete at their ')'. */
visibility : %empty | V_PUBLIC | V_PUBLIC V_DEFAULT | V_PRIVATE ;
property_kind : V_GET | V_SET | V_LET ;
params : '(' ')' | '(' parameters ')' ;
property_head : visibility V_PROPERTY property_kind name { HIT(mediumHits); } ;
property_head_p : visibility V_PROPERTY property_kind name params { HIT(mediumHits); } ;
function_head : visibility V_FUNCTION name { HIT(weakHits); } ;
function_head_p : visibility V_FUNCTION name params { HIT(weakHits); } ;
sub_head : visibility V_SUB name { HIT(mediumHits); } ;
sub_head_p : visibility V_SUB name params { HIT(mediumHits); } ;
end_property : V_END V_PROPERTY { HIT(mediumHits); } ;
end_function : V_END V_FUNCTION { HIT(mediumHits); } ;
end_sub : V_END V_SUB { HIT(mediumHits); } ;
procedure_sl
  : property_head q_sc end_property | property_head_p end_property | property_head_p p_sc end_property
  | function_head q_sc end_function | function_head_p end_function | function_head_p p_sc end_function
  | sub_head q_sc end_sub | sub_head_p end_sub | sub_head_p p_sc end_sub
  ;
procedure_ml
  : property_head q_e end_property | property_head q_n end_property
  | property_head_p p_e end_property | property_head_p p_n end_property
  | function_head q_e end_function | function_head q_n end_function
  | function_head_p p_e end_function | function_head_p p_n end_function
  | sub_head q_e end_sub | sub_head q_n end_sub
  | sub_head_p p_e end_sub | sub_head_p p_n end_sub
  ;

/* Loops and With. */
do_plain : V_DO ;
do_cond
  : V_DO V_WHILE expression                 { HIT(weakHits); }
  | V_DO V_UNTIL expression                 { HIT(weakHits); }
  ;
loop_cond
  : V_LOOP V_WHILE expression               { HIT(weakHits); }
  | V_LOOP V_UNTIL expression               { HIT(weakHits); }
  ;
for_head
  : V_FOR name '=' expression V_TO expression                       { HIT(weakHits); }
  | V_FOR name '=' expression V_TO expression V_STEP expression     { HIT(weakHits); }
  | V_FOR V_EACH name V_IN expression                               { HIT(weakHits); }
  ;
next : V_NEXT { HIT(weakHits); } | V_NEXT name { HIT(weakHits); } ;
while_head : V_WHILE expression ;
wend : V_WEND { HIT(mediumHits); } ;
with_head : V_WITH expression ;
ml_body_b : b_e | b_n ;
loop_sl
  : do_plain b_sc V_LOOP { HIT(weakHits); } | do_plain b_sc loop_cond
  | do_cond b_sc V_LOOP { HIT(weakHits); } | do_cond b_sc loop_cond
  | for_head b_sc next
  | while_head b_sc wend
  | with_head b_sc V_END V_WITH
  ;
loop_ml
  : do_plain ml_body_b V_LOOP { HIT(weakHits); }
  | do_plain ml_body_b loop_cond { HIT(weakHits); }
  | do_cond ml_body_b V_LOOP { HIT(weakHits); }
  | do_cond ml_body_b loop_cond
  | for_head ml_body_b next
  | while_head ml_body_b wend
  | with_head ml_body_b V_END V_WITH { HIT(mediumHits); }
  ;

/* Class and Select Case: members or case clauses between separators. */
separators : ':' | EOL | separators ':' | separators EOL ;
class_def : V_CLASS name separators class_members V_END V_CLASS { HIT(mediumHits); } ;
class_members : %empty | class_members class_member separators ;
class_member
  : member_decl                             { HIT(strongHits); }
  | procedure_sl                            { HIT(strongHits); }
  | procedure_ml                            { HIT(strongHits); }
  ;
select_case : V_SELECT V_CASE expression { HIT(weakHits); } separators case_parts V_END V_SELECT { HIT(mediumHits); } ;
case_parts : %empty | case_parts case_part separators ;
case_part
  : V_CASE expression                       { HIT(weakHits); }
  | V_CASE V_ELSE                           { HIT(weakHits); }
  | item
  ;

/* If: the head, then what follows THEN on its line decides the form. */
if_head : V_IF expression V_THEN { HIT(weakHits); } ;
else : V_ELSE { HIT(weakHits); } ;
end_if : V_END V_IF { HIT(mediumHits); } ;
if_statements : simple | if_statements colons simple ;
single_if
  : if_head if_statements
  | if_head if_statements end_if
  | if_head if_statements colons end_if
  | if_head if_statements else if_statements
  | if_head if_statements else if_statements end_if
  | if_head if_statements else if_statements colons end_if
  | if_head b_si
  | if_head b_sc end_if
  | if_head b_si end_if
  ;
if_body : b_e | b_n | b_c ;
part_body : %empty | p_e | p_n | p_c | p_sc ;
elseifs
  : V_ELSEIF expression V_THEN { HIT(mediumHits); } part_body
  | elseifs V_ELSEIF expression V_THEN { HIT(mediumHits); } part_body
  ;
block_if
  : if_head if_body end_if
  | if_head if_body else part_body end_if
  | if_head b_n elseifs end_if
  | if_head b_n elseifs else part_body end_if
  ;

%%
