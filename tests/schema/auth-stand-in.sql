-- A small stand-in for what the hosted service gives every project before the
-- studio's script runs: the auth schema with its accounts table and uid(), the
-- two request roles, and the role the service's SQL editor runs as. That role
-- is not a superuser, so the script's functions prove they need no more than
-- their own tables.

create role anon nologin noinherit;
create role authenticated nologin noinherit;
create role dashboard nologin;

create schema auth;

create table auth.users (
  id uuid primary key default gen_random_uuid(),
  email text unique,
  created_at timestamptz not null default now()
);

-- The calling account as the REST layer hands it over: the subject of the
-- request's claims, null for a caller without one.
create function auth.uid()
returns uuid
language sql
stable
as $$
  select nullif(nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub', '')::uuid;
$$;

grant usage on schema auth to anon, authenticated, dashboard;
grant execute on function auth.uid() to anon, authenticated, dashboard;
grant references, select on auth.users to dashboard;

grant usage, create on schema public to dashboard;
grant usage on schema public to anon, authenticated;

-- The service grants everything in public to the request roles by default;
-- the script has to take back what it does not mean to give.
alter default privileges for role dashboard in schema public
  grant all on tables to anon, authenticated;
alter default privileges for role dashboard in schema public
  grant all on functions to anon, authenticated;
alter default privileges for role dashboard in schema public
  grant all on sequences to anon, authenticated;
