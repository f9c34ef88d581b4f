-- Neovim as the author's editor: opens the readme, attaches quillmark-cli lsp,
-- and writes what the editor got as JSON: the diagnostics, the document
-- symbols, the first code action's edit on a line, and the diagnostics again
-- after the author typed on that line and after the edit was applied.
-- Run: nvim --headless --clean -n -i NONE -c "luafile nvim_client.lua"
-- with QUILLMARK_CLI, QUILLMARK_README, QUILLMARK_OUT, QUILLMARK_ACTION_LINE
-- (0-based; -1 for none) and optionally QUILLMARK_PUBLICATIONS and
-- QUILLMARK_FIND_LINE in the environment.

local cli = os.getenv('QUILLMARK_CLI')
local readme = os.getenv('QUILLMARK_README')
local out_path = os.getenv('QUILLMARK_OUT')
local action_line = tonumber(os.getenv('QUILLMARK_ACTION_LINE') or '-1')
-- With a forum named by .quillmark.toml: the publication to wait for (the
-- source check's comes after the lint's), and the FIND line to hover on.
local publications = tonumber(os.getenv('QUILLMARK_PUBLICATIONS') or '1')
local find_line = tonumber(os.getenv('QUILLMARK_FIND_LINE') or '-1')
local result = { errors = {} }

local function finish()
  local file = io.open(out_path, 'w')
  file:write(vim.fn.json_encode(result))
  file:close()
  vim.cmd('qa!')
end

local function fail(what)
  table.insert(result.errors, what)
  finish()
end

vim.cmd('edit ' .. vim.fn.fnameescape(readme))
local bufnr = vim.api.nvim_get_current_buf()
local client_id = vim.lsp.start_client({
  name = 'quillmark',
  cmd = { cli, 'lsp' },
  root_dir = vim.fn.fnamemodify(readme, ':p:h'),
})
if not client_id then
  return fail('the server did not start')
end
vim.lsp.buf_attach_client(bufnr, client_id)

-- The diagnostics as the editor holds them; its columns are bytes of the
-- buffer's line, turned back into UTF-16 units to compare with the check's.
local published = 0
local function diagnostics()
  local items = {}
  for _, d in ipairs(vim.diagnostic.get(bufnr)) do
    local text = vim.api.nvim_buf_get_lines(bufnr, d.lnum, d.lnum + 1, false)[1] or ''
    local _, utf16 = vim.str_utfindex(text, math.min(d.col, #text))
    table.insert(items, {
      line = d.lnum,
      character = utf16,
      severity = d.severity,
      code = d.code,
      message = d.message,
      source = d.source,
    })
  end
  return items
end

local original_handler = vim.lsp.handlers['textDocument/publishDiagnostics']
vim.lsp.handlers['textDocument/publishDiagnostics'] = function(err, params, ctx, config)
  published = published + 1
  return original_handler(err, params, ctx, config)
end

if not vim.wait(10000, function() return published >= publications end, 10) then
  return fail('no diagnostics within 10 s')
end
result.diagnostics = diagnostics()

local client = vim.lsp.get_client_by_id(client_id)
local document = { textDocument = vim.lsp.util.make_text_document_params(bufnr) }
if find_line >= 0 then
  local at = { textDocument = document.textDocument,
               position = { line = find_line, character = 0 } }
  local hover = client.request_sync('textDocument/hover', at, 10000, bufnr)
  local definition = client.request_sync('textDocument/definition', at, 10000, bufnr)
  if not hover or hover.err or not definition or definition.err then
    return fail('hover or definition failed')
  end
  result.hover = hover.result
  result.definition = definition.result
end
local symbols = client.request_sync('textDocument/documentSymbol', document, 10000, bufnr)
if not symbols or symbols.err then
  return fail('documentSymbol failed')
end
result.symbols = symbols.result

if action_line >= 0 then
  -- As the author types: a character at the start of the line; the
  -- diagnostics that come back are for the new text.
  local before = published
  vim.api.nvim_buf_set_text(bufnr, action_line, 0, action_line, 0, { 'x' })
  if not vim.wait(10000, function() return published > before end, 10) then
    return fail('no diagnostics after typing')
  end
  result.typed = diagnostics()
  vim.api.nvim_buf_set_text(bufnr, action_line, 0, action_line, 1, { '' })
  before = published
  if not vim.wait(10000, function() return published > before end, 10) then
    return fail('no diagnostics after undoing the typing')
  end

  local line_diagnostics = vim.lsp.diagnostic.get_line_diagnostics(bufnr, action_line)
  local params = {
    textDocument = document.textDocument,
    range = { start = { line = action_line, character = 0 },
              ['end'] = { line = action_line, character = 0 } },
    context = { diagnostics = line_diagnostics },
  }
  local actions = client.request_sync('textDocument/codeAction', params, 10000, bufnr)
  if not actions or actions.err or not actions.result or not actions.result[1] then
    return fail('no code action on line ' .. action_line)
  end
  local action = actions.result[1]
  result.action = { title = action.title, kind = action.kind, edit = action.edit }
  before = published
  vim.lsp.util.apply_workspace_edit(action.edit, client.offset_encoding or 'utf-16')
  if not vim.wait(10000, function() return published > before end, 10) then
    return fail('no diagnostics after the edit')
  end
  result.after = diagnostics()
  result.line_after = vim.api.nvim_buf_get_lines(bufnr, action_line, action_line + 1, false)[1]
end

client.stop()
finish()
