/* The JavaScript grammar: the statements, expressions and functions of the
   language's third edition, without automatic semicolon insertion; a
   function is one production, both as a source element and inside
   expressions, and a regular-expression literal is skipped by error
   recovery. The actions only count. */
%code requires {
#include "format_recognizer/script_syntax/parser_support.h"
}

%code {
int ecmaslex(ECMASSTYPE* value, void* scanner);
#define ecmaslex(value, scanner) \
  ::zun::format_recognizer::syntax_parser::GuardedLex(&ecmaslex, value, scanner)
static void ecmaserror(void*, ::zun::format_recognizer::syntax_parser::SyntaxCounters*,
                       const char*) {}
#define HIT(field) (++counters->field)
}

%define api.prefix {ecmas}
%define api.pure full
%define api.value.type {int}
%define lr.default-reduction consistent
%parse-param {void* scanner} {::zun::format_recognizer::syntax_parser::SyntaxCounters* counters}
%lex-param {void* scanner}

%token NUMBER HEXNUMBER STRING IDENTIFIER
%token T_BREAK T_CASE T_CATCH T_CONTINUE T_DEBUGGER T_DEFAULT T_DELETE T_DO T_ELSE
%token T_FINALLY T_FOR T_FUNCTION T_IF T_IN T_INSTANCEOF T_NEW T_RETURN T_SWITCH T_THIS
%token T_THROW T_TRY T_TYPEOF T_VAR T_VOID T_WHILE T_WITH T_NULL T_FALSE T_TRUE
%token T_LE T_GE T_EQ T_NE T_STRICT_EQ T_STRICT_NE T_INC T_DEC T_SHL T_SHR T_USHR
%token T_AND T_OR T_ADD_ASSIGN T_SUB_ASSIGN T_MUL_ASSIGN T_MOD_ASSIGN T_SHL_ASSIGN
%token T_SHR_ASSIGN T_USHR_ASSIGN T_AND_ASSIGN T_OR_ASSIGN T_XOR_ASSIGN T_DIV_ASSIGN

%start SourceElements

%%

SourceElements
  : SourceElement                   { HIT(strongHits); }
  | SourceElements SourceElement    { HIT(strongHits); }
  ;
SourceElement : Statement | FunctionExpression ;

FunctionExpression
  : T_FUNCTION IdentifierOpt '(' FormalParameterListOpt ')' '{' FunctionBody '}'  { HIT(mediumHits); }
  ;
IdentifierOpt : %empty | IDENTIFIER ;
FormalParameterListOpt : %empty | FormalParameterList ;
FormalParameterList : IDENTIFIER | FormalParameterList ',' IDENTIFIER ;
FunctionBody : %empty | SourceElements ;

Statement
  : Block | VariableStatement | EmptyStatement | ExpressionStatement | IfStatement
  | IterationStatement | ContinueStatement | BreakStatement | ReturnStatement
  | WithStatement | LabelledStatement | SwitchStatement | ThrowStatement | TryStatement
  | T_DEBUGGER ';'
  ;
Block : '{' '}' | '{' StatementList '}' ;
StatementList : Statement | StatementList Statement ;
VariableStatement : T_VAR VariableDeclarationList ';' ;
EmptyStatement : ';' ;
ExpressionStatement : Expression ';' ;
IfStatement
  : T_IF '(' Expression ')' Statement T_ELSE Statement   { HIT(weakHits); }
  | T_IF '(' Expression ')' Statement                    { HIT(weakHits); }
  ;
IterationStatement
  : T_DO Statement T_WHILE '(' Expression ')' ';'                                   { HIT(weakHits); }
  | T_WHILE '(' Expression ')' Statement                                           { HIT(weakHits); }
  | T_FOR '(' ExpressionNoInOpt ';' ExpressionOpt ';' ExpressionOpt ')' Statement   { HIT(weakHits); }
  | T_FOR '(' T_VAR VariableDeclarationListNoIn ';' ExpressionOpt ';' ExpressionOpt ')' Statement  { HIT(weakHits); }
  | T_FOR '(' LeftHandSideExpression T_IN Expression ')' Statement                   { HIT(weakHits); }
  | T_FOR '(' T_VAR VariableDeclarationNoIn T_IN Expression ')' Statement            { HIT(weakHits); }
  ;
ExpressionOpt : %empty | Expression ;
ExpressionNoInOpt : %empty | ExpressionNoIn ;
ContinueStatement
  : T_CONTINUE ';'              { HIT(weakHits); }
  | T_CONTINUE IDENTIFIER ';'   { HIT(weakHits); }
  ;
BreakStatement
  : T_BREAK ';'                 { HIT(weakHits); }
  | T_BREAK IDENTIFIER ';'      { HIT(weakHits); }
  ;
ReturnStatement
  : T_RETURN ';'                { HIT(weakHits); }
  | T_RETURN Expression ';'     { HIT(weakHits); }
  ;
WithStatement : T_WITH '(' Expression ')' Statement     { HIT(weakHits); } ;
SwitchStatement : T_SWITCH '(' Expression ')' CaseBlock { HIT(weakHits); } ;
CaseBlock
  : '{' CaseClausesOpt '}'
  | '{' CaseClausesOpt DefaultClause CaseClausesOpt '}'
  ;
CaseClausesOpt : %empty | CaseClausesOpt CaseClause ;
CaseClause
  : T_CASE Expression ':'                 { HIT(weakHits); }
  | T_CASE Expression ':' StatementList   { HIT(weakHits); }
  ;
DefaultClause
  : T_DEFAULT ':'                 { HIT(weakHits); }
  | T_DEFAULT ':' StatementList   { HIT(weakHits); }
  ;
LabelledStatement : IDENTIFIER ':' Statement ;
ThrowStatement : T_THROW Expression ';' ;
TryStatement
  : T_TRY Block Catch            { HIT(weakHits); }
  | T_TRY Block Finally          { HIT(weakHits); }
  | T_TRY Block Catch Finally    { HIT(weakHits); }
  ;
Catch : T_CATCH '(' IDENTIFIER ')' Block ;
Finally : T_FINALLY Block ;

VariableDeclarationList : VariableDeclaration | VariableDeclarationList ',' VariableDeclaration ;
VariableDeclarationListNoIn
  : VariableDeclarationNoIn | VariableDeclarationListNoIn ',' VariableDeclarationNoIn ;
VariableDeclaration : IDENTIFIER | IDENTIFIER '=' AssignmentExpression ;
VariableDeclarationNoIn : IDENTIFIER | IDENTIFIER '=' AssignmentExpressionNoIn ;

Expression : AssignmentExpression | Expression ',' AssignmentExpression ;
ExpressionNoIn : AssignmentExpressionNoIn | ExpressionNoIn ',' AssignmentExpressionNoIn ;
AssignmentExpression
  : ConditionalExpression
  | LeftHandSideExpression AssignmentOperator AssignmentExpression
  ;
AssignmentExpressionNoIn
  : ConditionalExpressionNoIn
  | LeftHandSideExpression AssignmentOperator AssignmentExpressionNoIn
  ;
AssignmentOperator
  : '=' | T_MUL_ASSIGN | T_DIV_ASSIGN | T_MOD_ASSIGN | T_ADD_ASSIGN | T_SUB_ASSIGN
  | T_SHL_ASSIGN | T_SHR_ASSIGN | T_USHR_ASSIGN | T_AND_ASSIGN | T_XOR_ASSIGN | T_OR_ASSIGN
  ;
ConditionalExpression
  : LogicalORExpression
  | LogicalORExpression '?' AssignmentExpression ':' AssignmentExpression
  ;
ConditionalExpressionNoIn
  : LogicalORExpressionNoIn
  | LogicalORExpressionNoIn '?' AssignmentExpression ':' AssignmentExpressionNoIn
  ;
LogicalORExpression : LogicalANDExpression | LogicalORExpression T_OR LogicalANDExpression ;
LogicalORExpressionNoIn
  : LogicalANDExpressionNoIn | LogicalORExpressionNoIn T_OR LogicalANDExpressionNoIn ;
LogicalANDExpression : BitwiseORExpression | LogicalANDExpression T_AND BitwiseORExpression ;
LogicalANDExpressionNoIn
  : BitwiseORExpressionNoIn | LogicalANDExpressionNoIn T_AND BitwiseORExpressionNoIn ;
BitwiseORExpression : BitwiseXORExpression | BitwiseORExpression '|' BitwiseXORExpression ;
BitwiseORExpressionNoIn
  : BitwiseXORExpressionNoIn | BitwiseORExpressionNoIn '|' BitwiseXORExpressionNoIn ;
BitwiseXORExpression : BitwiseANDExpression | BitwiseXORExpression '^' BitwiseANDExpression ;
BitwiseXORExpressionNoIn
  : BitwiseANDExpressionNoIn | BitwiseXORExpressionNoIn '^' BitwiseANDExpressionNoIn ;
BitwiseANDExpression : EqualityExpression | BitwiseANDExpression '&' EqualityExpression ;
BitwiseANDExpressionNoIn
  : EqualityExpressionNoIn | BitwiseANDExpressionNoIn '&' EqualityExpressionNoIn ;
EqualityExpression : RelationalExpression | EqualityExpression EqualityOperator RelationalExpression ;
EqualityExpressionNoIn
  : RelationalExpressionNoIn | EqualityExpressionNoIn EqualityOperator RelationalExpressionNoIn ;
EqualityOperator : T_EQ | T_NE | T_STRICT_EQ | T_STRICT_NE ;
RelationalExpression
  : ShiftExpression
  | RelationalExpression RelationalOperator ShiftExpression
  | RelationalExpression T_IN ShiftExpression
  ;
RelationalExpressionNoIn
  : ShiftExpression
  | RelationalExpressionNoIn RelationalOperator ShiftExpression
  ;
RelationalOperator : '<' | '>' | T_LE | T_GE | T_INSTANCEOF ;
ShiftExpression : AdditiveExpression | ShiftExpression ShiftOperator AdditiveExpression ;
ShiftOperator : T_SHL | T_SHR | T_USHR ;
AdditiveExpression
  : MultiplicativeExpression
  | AdditiveExpression '+' MultiplicativeExpression
  | AdditiveExpression '-' MultiplicativeExpression
  ;
MultiplicativeExpression
  : UnaryExpression
  | MultiplicativeExpression '*' UnaryExpression
  | MultiplicativeExpression '/' UnaryExpression
  | MultiplicativeExpression '%' UnaryExpression
  ;
UnaryExpression
  : PostfixExpression
  | T_DELETE UnaryExpression | T_VOID UnaryExpression | T_TYPEOF UnaryExpression
  | T_INC UnaryExpression | T_DEC UnaryExpression | '+' UnaryExpression
  | '-' UnaryExpression | '~' UnaryExpression | '!' UnaryExpression
  ;
PostfixExpression
  : LeftHandSideExpression
  | LeftHandSideExpression T_INC
  | LeftHandSideExpression T_DEC
  ;
LeftHandSideExpression : NewExpression | CallExpression ;
NewExpression : MemberExpression | T_NEW NewExpression ;
CallExpression
  : MemberExpression Arguments
  | CallExpression Arguments
  | CallExpression '[' Expression ']'
  | CallExpression '.' IDENTIFIER
  ;
MemberExpression
  : PrimaryExpression
  | FunctionExpression
  | MemberExpression '[' Expression ']'
  | MemberExpression '.' IDENTIFIER
  | T_NEW MemberExpression Arguments
  ;
Arguments : '(' ')' | '(' ArgumentList ')' ;
ArgumentList : AssignmentExpression | ArgumentList ',' AssignmentExpression ;
PrimaryExpression
  : T_THIS | IDENTIFIER | Literal | ArrayLiteral | ObjectLiteral | '(' Expression ')' ;
Literal
  : T_NULL | T_FALSE | T_TRUE | NUMBER | HEXNUMBER | STRING | RegularExpressionLiteral ;
RegularExpressionLiteral
  : '/' error '/'              { yyerrok; }
  | '/' error '/' IDENTIFIER   { yyerrok; }
  ;
ArrayLiteral
  : '[' ElisionOpt ']'
  | '[' ElementList ']'
  | '[' ElementList ',' ElisionOpt ']'
  ;
ElementList
  : ElisionOpt AssignmentExpression
  | ElementList ',' ElisionOpt AssignmentExpression
  ;
ElisionOpt : %empty | Elision ;
Elision : ',' | Elision ',' ;
ObjectLiteral
  : '{' '}'
  | '{' PropertyNameAndValueList '}'
  | '{' PropertyNameAndValueList ',' '}'
  ;
PropertyNameAndValueList
  : PropertyAssignment | PropertyNameAndValueList ',' PropertyAssignment ;
PropertyAssignment
  : PropertyName ':' AssignmentExpression                                       { HIT(mediumHits); }
  | IDENTIFIER PropertyName '(' ')' '{' FunctionBody '}'                        { HIT(mediumHits); }
  | IDENTIFIER PropertyName '(' IDENTIFIER ')' '{' FunctionBody '}'             { HIT(mediumHits); }
  ;
PropertyName : IDENTIFIER | STRING | NUMBER | HEXNUMBER ;

%%
