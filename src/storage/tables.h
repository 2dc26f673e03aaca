// Catalogue numbers of the tables, each named after what the table holds. A number is
// also the work area the table stays open in (numbers 22 to 41 hold the working copies
// of an open declaration: workspace/declaration.h's copy_area).
#pragma once

namespace kv::table {

enum Number : int {
  // Year tables of the taxpayer folder (IMP01 to IMP21 + the year).
  declaration_totals = 1,  // declaration totals and estate data, one row per CPF
  income = 2,              // income and cash-book rows
  dependants = 3,          // dependants, alimony beneficiaries and heirs
  assets = 4,              // assets and rights
  debts = 5,
  payments = 6,    // payments and donations
  gains = 7,       // capital gains and variable-income lines
  gain_costs = 8,  // cost, instalment and lot rows of gains
  taxpayer_register = 9,
  living_expenses = 10,
  findings = 11,  // pending findings and personal notes
  carne_leao_months = 12,
  postings = 13,  // postings on the chart of accounts
  losses = 14,    // losses carried over
  rural_result = 15,
  rural_properties = 16,
  rural_assets = 17,
  rural_debts = 18,
  rural_cash_book = 19,
  heir_shares = 20,  // heirs' shares of assets
  rural_bank_accounts = 21,
  first_year_table = declaration_totals,
  last_year_table = rural_bank_accounts,
  // Year table 21 opened as 41 while number 21 holds the working copy of table 1.
  folder_rural_bank_accounts = 41,

  // Tables of the program folder.
  configuration = 42,    // CONFIG, one row per terminal
  office_settings = 43,  // DEFINE, one row
  corrections = 44,      // taxes and refunds to correct
  help_texts = 45,
  asset_codes = 46,  // asset groups and codes
  dependency_codes = 47,
  debt_codes = 48,
  payment_codes = 49,
  taxpayer_folders = 50,  // the taxpayer folders of this terminal
  selic_rates = 51,       // monthly SELIC rates
  asset_descriptions = 52,
  payees = 53,
  check_messages = 54,  // consistency-check messages
  banks = 55,
  colours = 56,         // one row per terminal
  printer_choice = 57,  // one row per terminal
  occupations = 58,
  occupation_natures = 59,
  countries = 60,
  embassies = 61,  // embassy and consulate codes
  chart_of_accounts = 62,
  payroll_statements = 63,  // imported payroll income statements
  municipalities = 64,
  street_types = 65,
  statuses = 66,  // declaration status names
  bank_slips = 67,
  balance_details = 68,  // detail lines of the resources-against-uses balance
  rural_asset_codes = 69,
  import_pick_list = 70,
  appointments = 72,
  usage_log = 73,
  income_sources = 74,
  city_funds = 75,  // funds for children or for the elderly per city
  prints = 76,
  banks_and_brokers = 77,
  asset_export_buffer = 78,
  novo = 79,
  delivered_declarations = 80,  // summary of delivered declarations
  crypto_asset_names = 91,
  stable_coin_names = 92,
  municipalities_second_list = 94,
  secrets = 95,  // the protected values of the other tables
};

}  // namespace kv::table
